// The tree-based GeoJSON reader, kept beside the tests as the reference for
// the streaming reader of the program (ReadGeoJSONEvents).
#pragma once

#include "wxJSONFile.h"

class Plotbook;

// Reads a document already parsed whole (a FeatureCollection, a Feature or
// a bare geometry) into list, appending records exactly as
// ReadGeoJSONEvents does and logging the same messages. False on the first
// error, with part of the records appended.
bool ReadGeoJSONTree(const JSONValue& root, Plotbook& list);
