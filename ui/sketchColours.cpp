#include "ui/sketchColours.hpp"

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <string>

namespace sparkbench {
namespace {

// Built on the stock "classic" scheme; each colour is given with its contrast on white.
constexpr const char* SCHEME_XML = R"(<?xml version="1.0" encoding="UTF-8"?>
<style-scheme id="sparkbench" name="Sparkbench" version="1.0" parent-scheme="classic">
  <style name="def:comment" foreground="#6a7282" italic="true"/>
  <style name="def:constant" foreground="#a21caf"/>
  <style name="def:identifier" foreground="#0e7490"/>
  <style name="def:statement" foreground="#9f1239" bold="true"/>
  <style name="def:type" foreground="#116329" bold="true"/>
  <style name="def:preprocessor" foreground="#7e22ce"/>
  <style name="def:string" foreground="#b42318"/>
  <style name="def:special-char" foreground="#a21caf"/>
  <style name="def:note" foreground="#1e2939" background="#fef3c7" bold="true"/>
  <style name="def:error" foreground="#bf000f" underline="error"/>
  <style name="bracket-match" foreground="#1e2939" background="#dbeafe" bold="true"/>
  <style name="bracket-mismatch" foreground="#bf000f" background="#ffe2e2" bold="true"/>
  <style name="search-match" foreground="#1e2939" background="#fef08a"/>
</style-scheme>
)";

Glib::RefPtr<Gsv::StyleScheme> installScheme() {
  try {
    const std::string folder =
        Glib::build_filename(Glib::get_user_cache_dir(), "sparkbench", "styles");
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return {};
    Glib::file_set_contents(Glib::build_filename(folder, "sparkbench.xml"), SCHEME_XML);
    // The C API: the default manager and its schemes are lent, not handed over.
    GtkSourceStyleSchemeManager* manager = gtk_source_style_scheme_manager_get_default();
    gtk_source_style_scheme_manager_prepend_search_path(manager, folder.c_str());
    gtk_source_style_scheme_manager_force_rescan(manager);
    GtkSourceStyleScheme* scheme =
        gtk_source_style_scheme_manager_get_scheme(manager, SKETCH_STYLE_SCHEME);
    if (!scheme) return {};
    return Glib::wrap(scheme, true);
  } catch (const Glib::Error&) {
    return {};
  }
}

}  // namespace

Glib::RefPtr<Gsv::StyleScheme> sketchStyleScheme() {
  // Kept to the end of the program: the scheme manager outlives every editor.
  static const auto* scheme = new Glib::RefPtr<Gsv::StyleScheme>(installScheme());
  return *scheme;
}

}  // namespace sparkbench
