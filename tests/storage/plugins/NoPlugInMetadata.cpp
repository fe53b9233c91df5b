// A loadable module that is no Qt plug-in: it has no plug-in metadata, so QPluginLoader refuses
// to load it.
extern "C" int tamselTestModuleWithoutPlugInMetadata();

extern "C" int tamselTestModuleWithoutPlugInMetadata()
{
    return 1;
}
