/*
 * Connects the flat map scene to a wxWidgets window. Mouse and key events are turned into the
 * scene's own input, and the scene's cursor requests come back as window cursors. Finished
 * background layers are adopted on the window's thread.
 */
#include "DxFlatMap.h"

wxBEGIN_EVENT_TABLE(DxFlatMap, DxPanel)
    EVT_CHAR(DxFlatMap::OnChar)
    EVT_MOUSE_EVENTS(DxFlatMap::OnMouse)
wxEND_EVENT_TABLE()

DxFlatMap::DxFlatMap(wxWindow* parent) : DxPanelCore(), DxPanel(parent), FlatMapScene()
{
    handCursor = wxCursor(wxCURSOR_HAND);
    SetCursor(handCursor);
    dragCursor = wxCursor(DragCursorImage());
    // The window never waits for a layer to be drawn.
    drawLayersInBackground = true;
}

DxFlatMap::~DxFlatMap() { timer.Stop(); }

void DxFlatMap::HostWorkReady()
{
    // Workers call this, so the adoption is queued for the window's event loop instead of touching
    // the scene here.
    CallAfter([this] { AdoptBuiltLayers(); });
    DxPanel::HostWorkReady();
}

void DxFlatMap::HostSetCursor(MapCursor cursor)
{
    switch (cursor) {
    case MapCursor::Hand: SetCursor(handCursor); break;
    case MapCursor::Drag: SetCursor(dragCursor); break;
    case MapCursor::NoEntry: SetCursor(wxCursor(wxCURSOR_NO_ENTRY)); break;
    }
}

void DxFlatMap::OnMouse(wxMouseEvent& event)
{
    MapMouseInput m;
    m.x = static_cast<float>(event.GetX());
    m.y = static_cast<float>(event.GetY());
    // These are the buttons' current states, not press or release events; moves and clicks keep
    // the input's default kind.
    m.leftDown = event.LeftIsDown();
    m.rightDown = event.RightIsDown();
    if (event.Leaving())
        m.kind = MapMouseInput::Leave;
    else if (event.Entering())
        m.kind = MapMouseInput::Enter;
    else if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
        m.kind = MapMouseInput::Wheel;
        m.wheelRotation = event.GetWheelRotation();
        m.verticalWheel = event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL;
    }
    HandleMouse(m);
    event.Skip();
}

void DxFlatMap::OnChar(wxKeyEvent& event)
{
    // Keys the scene does not use are passed on to wxWidgets.
    if (!HandleKey(event.GetKeyCode())) event.Skip();
}
