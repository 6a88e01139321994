/*
 * Defines wxMessageBox as an inline no-op, so Warn() compiles and links.
 */
#pragma once
inline void wxMessageBox(const char*) {}
