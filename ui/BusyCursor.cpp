/*
 * Keeps one borrowed cursor pointer, with null meaning the stock hourglass.
 */
#include "BusyCursor.h"

namespace {
const wxCursor* g_busyCursor = nullptr;
}

const wxCursor* AppBusyCursor() { return g_busyCursor ? g_busyCursor : wxHOURGLASS_CURSOR; }

void SetAppBusyCursor(const wxCursor* cursor) { g_busyCursor = cursor; }
