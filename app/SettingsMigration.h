// Taking over the settings of older versions, kept in the registry on
// Windows (RegConfig.h): the four dialog folders and the label font. Done
// once, before the per-user configuration file exists; no windows here.
#pragma once

class PlotData;
class RegConfig;
struct FrameSettings;

// Copies from `older`, in this order, "INIT/LAST_PATH", "INIT/MapPath",
// "INIT/PointPath" and "INIT/SatPath" into the frame's folders and
// "INIT/FONTLABELS" into the label font (through FontFromDescription, which
// also sets PlotData::fontChanged on success). An absent key keeps the
// current value, and so does an empty or refused font description; the
// folders are taken as they are written (LoadSettings checks them later).
// Nothing else is carried over and nothing is reported.
void ReadOlderSettings(const RegConfig& older, FrameSettings& frame, PlotData& plot);
