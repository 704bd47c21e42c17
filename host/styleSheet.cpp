/*
 * Parses the built-in style sheet and attaches it to the default GDK screen, so that it styles the
 * widgets shown there.
 */
#include "host/styleSheet.hpp"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "host/resources.hpp"

namespace sparkbench {

void installStyleSheet() {
  static Glib::RefPtr<Gtk::CssProvider> installed;
  if (installed) return;
  Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default();
  if (!screen) throw ResourceError("there is no screen to style");
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data(loadResource(THEME_STYLE_SHEET));
  } catch (const Glib::Error& e) {
    throw ResourceError(std::string("the built-in style sheet does not parse: ") + e.what());
  }
  Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // Set last, so a call that threw leaves this empty and a later call tries again.
  installed = provider;
}

}  // namespace sparkbench
