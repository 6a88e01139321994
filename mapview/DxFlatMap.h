// The map window of the main frame: the panel (DxPanel) with the flat map
// scene (FlatMapScene) on it. Mouse and key events are translated for the
// scene; the cursors live here.
#pragma once

#include "DxPanel.h"
#include "FlatMapScene.h"

#include <wx/cursor.h>

class DxFlatMap : public DxPanel, public FlatMapScene {
public:
    // Creates the panel and its device, then the scene objects (world
    // image, textures, fonts); sets the hand cursor. Without a device the
    // view draws nothing (direct3DOk false).
    explicit DxFlatMap(wxWindow* parent);
    ~DxFlatMap() override;

    wxCursor dragCursor;  // closed hand while dragging
    wxCursor handCursor;  // the normal cursor

    void HostSetCursor(MapCursor cursor) override;
    // Also swaps in layers built on workers, on the window's thread.
    void HostWorkReady() override;

protected:
    void OnMouse(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);

    wxDECLARE_EVENT_TABLE();
};
