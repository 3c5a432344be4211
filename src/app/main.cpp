/*
 * Program entry point; hands control to run_app, which never returns and ends the process itself.
 */
#include "app/run_app.h"

int main() { lumivex::run_app(); }
