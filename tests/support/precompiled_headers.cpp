// The one source of the targets that only make a precompiled header for the
// check of the test sources (CMakeLists.txt, vor_precompile_headers): the
// test programs of a kind take that header from them. Nothing to compile.
