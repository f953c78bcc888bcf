/*
 * Program entry: hands the whole run to one call.
 */
#include "dialogue.h"

// Without a return statement, main yields 0 once the call returns.
int main() { app::run_dialogue(); }
