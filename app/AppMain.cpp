// The program's entry point.
#include "MainApp.h"

wxIMPLEMENT_APP(MainApp);
