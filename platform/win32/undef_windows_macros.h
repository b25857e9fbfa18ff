// Include after the system headers: <windows.h> defines function-like and plain
// macros (CreateWindow, MessageBox, CreateDirectory, CopyFile) that would rename the
// project's own interface members. The code calls the "W" functions by name.
#undef CreateWindow
#undef MessageBox
#undef CreateDirectory
#undef CopyFile
#undef WriteFile
#undef GetMessage
#undef PostMessage
