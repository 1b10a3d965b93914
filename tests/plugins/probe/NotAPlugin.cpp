// An ordinary shared library: the plug-in folder may hold such files, and they are skipped.
extern "C" int not_a_plugin_answer()
{
    return 42;
}
