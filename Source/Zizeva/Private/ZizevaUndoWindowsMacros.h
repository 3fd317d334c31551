// Windows names many of its functions by macros (UpdateResource is UpdateResourceW after the Windows headers).
// The engine's Windows wrapper undoes some of them (GetEnvironmentVariable among them); which others it undoes is
// not documented. A file of this module that includes Windows headers includes this after them: the engine
// functions of those names that the module calls keep their names in the rest of the file and in the sources a
// unity file places after it.
// No include guard: a later file may bring in more Windows headers, and this undoes their macros again.
#if PLATFORM_WINDOWS
#undef UpdateResource
#endif
