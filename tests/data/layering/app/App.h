/*
 * Declares App() for its own source and for core/ReadsApp.cpp.
 */
#pragma once
int App();
