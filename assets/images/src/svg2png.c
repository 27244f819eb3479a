/* Renders one SVG file to a PNG of the given width (height follows the picture's
 * proportions) with librsvg. Used by draw_images.py; not part of the program. */
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: svg2png in.svg out.png width\n");
    return 2;
  }
  GError* error = NULL;
  RsvgHandle* handle = rsvg_handle_new_from_file(argv[1], &error);
  if (!handle) {
    fprintf(stderr, "%s: %s\n", argv[1], error->message);
    return 1;
  }
  gdouble w = 0, h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
    fprintf(stderr, "%s: no size\n", argv[1]);
    return 1;
  }
  const int outW = atoi(argv[3]);
  const int outH = (int)lround(h * outW / w);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outW, outH);
  cairo_t* cr = cairo_create(surface);
  RsvgRectangle viewport = {0, 0, outW, outH};
  if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) {
    fprintf(stderr, "%s: %s\n", argv[1], error->message);
    return 1;
  }
  cairo_destroy(cr);
  const cairo_status_t st = cairo_surface_write_to_png(surface, argv[2]);
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  return st == CAIRO_STATUS_SUCCESS ? 0 : 1;
}
