// The software OpenGL driver keeps a little memory of every context it made current; it is the
// driver's, not ours, so the leak checker leaves exactly that library out.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libOSMesa.so\n";
}
