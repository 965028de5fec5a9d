// A library needs one source file.
