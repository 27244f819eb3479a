#include "my_application.h"

#include <gtkmm/main.h>

#include "embedder/view.h"
#include "generated_plugin_registrant.h"

struct _MyApplication {
  GtkApplication parent_instance;
  char** dart_entrypoint_arguments;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

// "window mapped <w> <h> decorated <0|1>" (debug level, the application's log domain)
// when the window first goes on the screen: end-to-end runs check what the desktop got.
static void log_first_map(GtkWidget* widget, gpointer) {
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(log_first_map), nullptr);
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
  g_log("moravin", G_LOG_LEVEL_DEBUG, "window mapped %d %d decorated %d", width, height,
        gtk_window_get_decorated(GTK_WINDOW(widget)) ? 1 : 0);
}

static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));
  gtk_window_set_title(window, "Moravin");
  // Not shown here: the application code shows the window once its caption, size,
  // minimum and place are set. Mapped before, the desktop framed and placed it first and
  // every later change raced the window manager (a window could end partly off screen).
  gtk_window_set_default_size(window, 0, 0);
  g_signal_connect(window, "map", G_CALLBACK(log_first_map), nullptr);

  embedder::Project project;
  project.setEntrypointArguments(self->dart_entrypoint_arguments);

  Gtk::Main::init_gtkmm_internals();
  auto* view = new embedder::View(std::move(project));  // owned by the window once added
  view->show();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view->gobj()));
  moravin_register_plugins(view);
  gtk_widget_grab_focus(GTK_WIDGET(view->gobj()));
}

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  // Everything after the program name goes to the application code; a vector
  // with no program name at all (argc 0) yields an empty list.
  gchar** argv = *arguments;
  self->dart_entrypoint_arguments = g_strdupv((argv && argv[0]) ? argv + 1 : argv);

  g_autoptr(GError) error = nullptr;
  const bool registered = g_application_register(application, nullptr, &error);
  if (!registered) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }
  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  g_clear_pointer(&self->dart_entrypoint_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication* self) {}

MyApplication* my_application_new() {
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", kMoravinApplicationId,
                                     "flags", G_APPLICATION_NON_UNIQUE, nullptr));
}

char** my_application_get_arguments(MyApplication* self) { return self->dart_entrypoint_arguments; }

void my_application_open_display_without_gl() {
  // The program draws with Cairo alone, yet opening the display makes GDK probe its
  // OpenGL (loading the GL driver to choose visuals): a good share of the start-up.
  // GDK reads GDK_GL only while it opens the display, and has no call that turns GL off,
  // so the variable is set for that moment alone, unless the user set it. This runs
  // before the application exists and GTK's own initialisation starts no thread, so no
  // other thread (GDBus's starts with the registration) can read the environment while
  // it changes, and programs started from here later see it as it was. A display that
  // cannot be opened is left for the application's own start to report.
  const bool glOff = g_getenv("GDK_GL") == nullptr;
  if (glOff) g_setenv("GDK_GL", "disable", FALSE);
  // No arguments: the command line belongs to the application code, as before.
  gtk_init_check(nullptr, nullptr);
  if (glOff) g_unsetenv("GDK_GL");
}
