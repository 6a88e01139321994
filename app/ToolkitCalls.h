// Calls into the toolkit the program runs on (GTK, GDK, GLib's types),
// looked up at run time: the build has no GTK headers.
#pragma once

#include <dlfcn.h>
#include <glib-object.h>

// Points `f` at the toolkit's function `name`; null when the toolkit has
// none such (another back end, an older version).
template <typename F>
void FindToolkitCall(F& f, const char* name)
{
    f = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// `object` is an instance of the toolkit's type `typeName` (or one derived
// from it); false for null and for a type the toolkit has not registered.
inline bool IsToolkitInstance(void* object, const char* typeName)
{
    const GType type = g_type_from_name(typeName);
    return object && type != 0 && G_TYPE_CHECK_INSTANCE_TYPE(object, type);
}
