/*
 * Answers questions of view, file kind, help topic, shortcut key and window size from the
 * arguments alone, with no state kept between calls. Limits and step sizes of the map come from
 * MapViewRules.h, so they are changed there. Results that can fail differ in form: ZoomKeyCommand
 * gives 0 for a key it does not handle, while ResolveHelpTopic returns false and still fills in
 * the topic.
 */
#include "ViewRules.h"

#include <wx/defs.h>
#include <wx/filename.h>

#include <algorithm>
#include <cmath>

ViewPoint MoveView(ViewPoint view, MoveStep step, bool staticMapShown)
{
    const int zoom = view.zoom;
    switch (step) {
    case MoveStep::ZoomIn:
        if (view.zoom < MaxZoom(staticMapShown)) ++view.zoom;
        break;
    case MoveStep::ZoomOut:
        if (view.zoom > kMinZoom) --view.zoom;
        break;
    case MoveStep::Right: view.lon += PanStepLon(zoom); break;
    case MoveStep::Left: view.lon -= PanStepLon(zoom); break;
    case MoveStep::Up: view.lat += PanStepLat(zoom); break;
    case MoveStep::Down: view.lat -= PanStepLat(zoom); break;
    }
    // Done after zoom steps too, so a centre that came in out of range is put right by any step.
    view.lon = WrapCentreLon(view.lon);
    view.lat = ClampCentreLat(view.lat);
    return view;
}

int ZoomAfterCommand(int zoom, ZoomCommand command, bool staticMapShown)
{
    switch (command) {
    case ZoomCommand::In: return zoom + 1;
    case ZoomCommand::Out: return zoom - 1;
    case ZoomCommand::MaxIn: return MaxZoom(staticMapShown);
    case ZoomCommand::MaxOut: return 0;
    }
    return zoom;
}

FileKind ClassifyFile(const wxString& path)
{
    const wxString ext = wxFileName(path).GetExt().Lower();
    if (ext == "warray") return FileKind::GridData;
    if (ext == "satpat") return FileKind::SatPattern;
    if (ext == "tle" || ext == "txt") return FileKind::ElementSets;
    return FileKind::PointList;
}

std::vector<int> HelpTopicIds()
{
    // Number 3 has no topic, hence the two listed by hand before the run from 4.
    std::vector<int> ids = {HELP_VIEW_HELP, HELP_LICENCE};
    for (int t = HELP_LOCATION; t <= HELP_LAST_TOPIC; ++t) ids.push_back(t);
    return ids;
}

bool ResolveHelpTopic(int dialogTopic, int chooserKind, int& topic)
{
    topic = dialogTopic;
    // Kind 1 gives 15 and kind 2 gives 16; kind 3 gives 17, which the range check refuses. A kind
    // above 16 is passed on as it is, since it fails the check anyway and adding 14 to a huge one
    // would overflow.
    if ((topic == HELP_LOCATION || topic == HELP_CIRCLE || topic == HELP_BEAM) && chooserKind > 0)
        topic = chooserKind > HELP_LAST_TOPIC ? chooserKind : chooserKind + 14;
    // As unsigned, a negative number becomes a very large one, so one comparison refuses both
    // ends.
    return static_cast<unsigned>(topic) <= static_cast<unsigned>(HELP_LAST_TOPIC);
}

bool IsContextHelpKey(int keyCode, int modifiers)
{
    return keyCode == WXK_F1 && modifiers == wxMOD_NONE;
}

bool IsViewHelpKey(int keyCode, int modifiers)
{
    // On macOS wxMOD_CONTROL is the Command key and wxMOD_RAW_CONTROL the Ctrl key; elsewhere the
    // two are equal.
    return keyCode == WXK_F1 && (modifiers == wxMOD_CONTROL || modifiers == wxMOD_RAW_CONTROL);
}

int ZoomKeyCommand(int keyCode, int modifiers)
{
    // Shift may be needed for '+' itself; Alt and the rest are other keys.
    if ((modifiers & ~wxMOD_SHIFT) != wxMOD_CONTROL) return 0;
    switch (keyCode) {
    case '=':
    case '+':
    case WXK_NUMPAD_ADD:
        return wxID_ZOOM_IN;
    case '-':
    case WXK_NUMPAD_SUBTRACT:
        return (modifiers & wxMOD_SHIFT) ? 0 : wxID_ZOOM_OUT;
    default:
        return 0;
    }
}

void FitSavedWindowSize(int& width, int& height, int minWidth, int minHeight, int screenWidth,
                        int screenHeight)
{
    // The screen has the last word: with a minimum of 2000 on a screen of 1920 the side becomes
    // 1920. A screen size of 0 or less counts as unknown and sets no limit.
    auto fit = [](int& side, int minimum, int screen) {
        if (side <= 0) {
            side = -1;
            return;
        }
        if (screen > 0) side = std::min(side, screen);
        side = std::max({side, minimum, 1});
        if (screen > 0) side = std::min(side, std::max(screen, 1));
    };
    fit(width, minWidth, screenWidth);
    fit(height, minHeight, screenHeight);
}
