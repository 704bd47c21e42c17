/*
 * Turns the store's circuit and solve result into a list of findings, one styled label each. Each
 * state the store reports goes through refresh, which stops early when its inputs or the resulting
 * findings are unchanged, and otherwise has showFindings replace the rows. The graph, inputs and
 * findings of the last pass are kept for those comparisons. Row colours come from style classes
 * that the screen-wide severity rules match.
 */
#include "ui/diagnosticsDialog.hpp"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>

#include "ui/wrapLabel.hpp"

namespace sparkbench {

namespace {

// A severity without a SEVERITY_STYLES row counts as "info", so icon and style class agree. The
// result may refer to the argument itself, which must outlive it.
const std::string& knownSeverity(const std::string& severity) {
  static const std::string INFO = "info";
  return SEVERITY_STYLES.contains(severity) ? severity : INFO;
}

// The severity colours come from their table, so the screen gets them once, from there.
void installSeverityStyles() {
  static Glib::RefPtr<Gtk::CssProvider> installed;
  if (installed) return;
  Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default();
  // Without a screen nothing is recorded as installed, so the next dialog tries again.
  if (!screen) return;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(severityCss());
  Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  installed = provider;
}

}  // namespace

std::string findingText(const Finding& finding) {
  return SEVERITY_ICONS.at(knownSeverity(finding.severity)) + " " + finding.message;
}

std::string severityCss() {
  std::string css;
  // A row keyed "info" yields the selector label.finding.finding-info, matching the two classes
  // showFindings puts on a label.
  for (const auto& [severity, style] : SEVERITY_STYLES) {
    css += "label.finding.finding-" + severity + " { border-color: " + style.border +
           "; background-color: " + style.background + "; color: " + style.text + "; }\n";
  }
  return css;
}

DiagnosticsDialog::DiagnosticsDialog(CircuitStore& store, std::function<void()> close)
    : DialogPanel(DIAGNOSTICS_DIALOG_WIDTH, DIAGNOSTICS_MAX_WINDOW_SHARE),
      store_(store),
      onClose_(std::move(close)) {
  installSeverityStyles();
  get_style_context()->add_class("diagnostics-dialog");

  buildDialogHeader(header_, title_, close_, onClose_);
  pack_start(header_, Gtk::PACK_SHRINK);

  // A long list scrolls; a short one takes only the height it needs.
  scroller_.get_style_context()->add_class("diagnostics-list");
  scroller_.add(list_);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

  footerArea_.get_style_context()->add_class("dialog-footer");
  // Keeps show_all_children below from showing the area while it has no footer.
  footerArea_.set_no_show_all(true);
  pack_start(footerArea_, Gtk::PACK_SHRINK);

  show_all_children();
  refresh(store_.getState());
  subscription_ =
      store_.subscribe([this](const CircuitState& next, const CircuitState&) { refresh(next); });
}

DiagnosticsDialog::~DiagnosticsDialog() {
  // The store's callback captures this, so it ends before any member is destroyed.
  subscription_.reset();
}

void DiagnosticsDialog::setFooter(std::unique_ptr<Gtk::Widget> footer) {
  // The old footer leaves its box before the assignment below destroys it. A null footer just
  // hides the area.
  if (footer_) footerArea_.remove(*footer_);
  footer_ = std::move(footer);
  if (!footer_) {
    footerArea_.hide();
    return;
  }
  footerArea_.pack_start(*footer_, Gtk::PACK_SHRINK);
  footer_->show_all();
  footerArea_.show();
}

void DiagnosticsDialog::refresh(const CircuitState& state) {
  // The store's solve result is the live one: time travel never writes it.
  if (shown_ && state.components == components_ && state.wires == wires_ &&
      state.solveResult == solveResult_) {
    return;
  }
  // Ticks change only the solve: the graph is built again only when the circuit changed.
  if (!shown_ || state.components != components_ || state.wires != wires_) {
    components_ = state.components;
    wires_ = state.wires;
    graph_ = buildGraph(Circuit{components_, wires_});
  }
  // Stored even if the findings turn out equal, so a repeat of the same inputs returns at the
  // first check.
  solveResult_ = state.solveResult;
  std::vector<Finding> next =
      solveResult_ ? computeFindings(graph_, *solveResult_) : computeFindings(graph_);
  // Every tick brings a new solve result; the list is rebuilt only when what it says changes.
  if (shown_ && next == findings_) return;
  findings_ = std::move(next);
  // Until this is set, an empty first result still reaches showFindings; it equals the initially
  // empty findings_, and the "no issues" label would otherwise never appear.
  shown_ = true;
  showFindings();
}

void DiagnosticsDialog::showFindings() {
  // Rows are owned by rows_, so they are unparented before clear() destroys them.
  for (auto& row : rows_) list_.remove(*row);
  rows_.clear();
  if (findings_.empty()) {
    auto empty = std::make_unique<Gtk::Label>(NO_FINDINGS_TEXT);
    empty->get_style_context()->add_class("diagnostics-empty");
    empty->set_xalign(0);
    rows_.push_back(std::move(empty));
  }
  for (const Finding& finding : findings_) {
    auto row = std::make_unique<Gtk::Label>(findingText(finding));
    wrapLabel(*row, "finding");
    row->get_style_context()->add_class("finding-" + knownSeverity(finding.severity));
    rows_.push_back(std::move(row));
  }
  for (auto& row : rows_) {
    list_.pack_start(*row, Gtk::PACK_SHRINK);
    row->show();
  }
}

}  // namespace sparkbench
