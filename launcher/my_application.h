// The GTK application of the launcher: keeps the arguments after the program
// name for the application code and opens the one window when activated.
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// A non-unique application: every start is its own instance; the application
// code keeps a single running instance itself.
MyApplication* my_application_new();

// The stored entry-point arguments (NULL-terminated; null before the command line
// was handled). Owned by the application.
char** my_application_get_arguments(MyApplication* self);

// Opens the display (GTK's initialisation) with GDK's OpenGL turned off, before any
// other thread exists. Call first in main, before my_application_new().
void my_application_open_display_without_gl(void);

G_END_DECLS

// Reverse-domain identifier of the GTK application.
inline constexpr const char* kMoravinApplicationId = "org.moravin.Moravin";
