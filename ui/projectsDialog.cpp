/*
 * Shows the projects as a scrolling list with actions per row, and a footer for new projects,
 * import and the picture of the circuit. Buttons change only the store; its subscription then
 * calls refresh, which updates the order and the existing rows. Widgets exist only for the rows
 * near the visible part, with two spacers standing in for the rest, so order_ is the full list and
 * rows_ just the made part of it. Work that depends on sizes is put off to idle callbacks that run
 * between layouts, and file results check alive_ before touching the dialog.
 */
#include "ui/projectsDialog.hpp"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "ui/circuitPicture.hpp"
#include "ui/dialogPanel.hpp"
#include "ui/relativeTime.hpp"

namespace sparkbench {

namespace {

constexpr int PANEL_GAP = 12;  // 0.75 rem
constexpr int ROW_GAP = 8;     // 0.5 rem
// Rows made beyond those in view, above and below, so a scroll rarely shows a gap; and the
// rows made before the list knows its height.
constexpr int ROWS_AROUND_VIEW = 20;
constexpr int ROWS_BEFORE_LAYOUT = 40;
// Stands in for a row's height plus its gap until a real row has been measured.
constexpr int PITCH_BEFORE_MEASURE = 40;
constexpr double MAX_PANEL_SHARE = 0.8;  // of the window's height
constexpr const char* UNREADABLE_FILE_MESSAGE = "That file could not be read.";
constexpr const char* SAVE_FAILED_MESSAGE = "The export could not be saved: ";
constexpr const char* PICTURE_FAILED_MESSAGE = "The picture could not be saved: ";

void addClass(Gtk::Widget& widget, const char* name) {
  widget.get_style_context()->add_class(name);
}

void setClass(Gtk::Widget& widget, const char* name, bool on) {
  if (on) {
    widget.get_style_context()->add_class(name);
  } else {
    widget.get_style_context()->remove_class(name);
  }
}

}  // namespace

std::string deleteProjectQuestion(const std::string& name, std::size_t circuitCount) {
  return "Delete the project \"" + name + "\" and its " + std::to_string(circuitCount) +
         (circuitCount == 1 ? " circuit?" : " circuits?");
}

std::string freeProjectName(const std::vector<Project>& projects) {
  auto taken = [&](const std::string& name) {
    return std::any_of(projects.begin(), projects.end(),
                       [&](const Project& p) { return p.name == name; });
  };
  const std::string base = NEW_PROJECT_NAME;
  if (!taken(base)) return base;
  // With the base name and "base 2" taken, this gives "base 3". It ends because a finite list can
  // only take so many names.
  for (std::size_t n = 2;; ++n) {
    std::string name = base + " " + std::to_string(n);
    if (!taken(name)) return name;
  }
}

// Keeps rows from jumping about while the dialog is open: projects not shown before come first,
// newest change first, and the others stay in the order they had. Shown a, b, c with projects b,
// c, d gives d, b, c. An empty `shown`, as on the first refresh, gives plain recency order.
std::vector<std::string> keptRowOrder(const std::vector<std::string>& shown,
                                      const std::vector<Project>& projects) {
  const std::unordered_set<std::string> wasShown(shown.begin(), shown.end());
  std::unordered_set<std::string> present;
  for (const Project& project : projects) present.insert(project.id);
  std::vector<std::string> order;
  order.reserve(projects.size());
  // Lets an id into the order only once, even if it occurs twice in the input.
  std::unordered_set<std::string> placed;
  for (const Project* project : projectsByRecency(projects)) {
    if (!wasShown.count(project->id) && placed.insert(project->id).second) {
      order.push_back(project->id);
    }
  }
  for (const std::string& id : shown) {
    if (present.count(id) && placed.insert(id).second) order.push_back(id);
  }
  return order;
}

// The pointers lead into `projects`, so the result must not outlive that vector or a change to it.
// Projects with equal times keep their stored order.
std::vector<const Project*> projectsByRecency(const std::vector<Project>& projects) {
  std::vector<const Project*> order;
  order.reserve(projects.size());
  for (const Project& project : projects) order.push_back(&project);
  std::stable_sort(order.begin(), order.end(),
                   [](const Project* a, const Project* b) { return a->updatedAt > b->updatedAt; });
  return order;
}

ProjectRow::ProjectRow(std::string projectId)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), projectId_(std::move(projectId)) {
  addClass(*this, "project-row");

  nameLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
  nameLabel_.set_xalign(0);
  addClass(nameLabel_, "project-name");
  addClass(age_, "project-age");
  nameContent_.pack_start(nameLabel_, Gtk::PACK_SHRINK);
  nameContent_.pack_start(age_, Gtk::PACK_SHRINK);
  nameButton_.add(nameContent_);
  nameButton_.set_relief(Gtk::RELIEF_NONE);
  addClass(nameButton_, "project-open");
  pack_start(nameButton_, Gtk::PACK_EXPAND_WIDGET);

  addClass(field_, "project-rename-field");
  field_.set_width_chars(1);
  // The field shares the name button's place in the row, so the show_all_children() below must
  // leave it hidden until a rename begins.
  field_.set_no_show_all(true);
  pack_start(field_, Gtk::PACK_EXPAND_WIDGET);

  for (Gtk::Button* button : {&rename_, &duplicate_, &export_, &delete_}) {
    addClass(*button, "row-button");
    button->set_valign(Gtk::ALIGN_CENTER);
    actions_.pack_start(*button, Gtk::PACK_SHRINK);
  }
  addClass(delete_, "danger");
  pack_start(actions_, Gtk::PACK_SHRINK);
  show_all_children();
}

void ProjectRow::display(const Project& project, bool active, const std::string& age) {
  // Kept apart from the label because beginRename fills the field from it and deleting asks with
  // it.
  name_ = project.name;
  nameLabel_.set_text(project.name);
  nameButton_.set_tooltip_text(project.name);
  nameButton_.get_accessible()->set_name(project.name);
  age_.set_text(age);
  setClass(*this, "active", active);
}

void ProjectRow::beginRename(RenameField::Finished finished) {
  // A second request during a rename is ignored, and its `finished` is never called.
  if (field_.renaming()) return;
  nameButton_.hide();
  field_.begin(name_, [this, finished = std::move(finished)](std::optional<std::string> name) {
    field_.hide();
    nameButton_.show();
    // Runs last, with the row already back to normal, because it may rename the project in the
    // store and so cause a refresh of this very row.
    finished(std::move(name));
  });
}

ProjectsDialog::ProjectsDialog(CircuitStore& store, WorkbenchServices& services,
                               std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, PANEL_GAP),
      store_(store),
      services_(services),
      onClose_(std::move(close)) {
  addClass(*this, "dialog-panel");
  addClass(*this, "projects-panel");
  set_name("projects-dialog");
  set_size_request(PROJECTS_PANEL_WIDTH, -1);

  buildDialogHeader(header_, title_, close_, onClose_);
  addClass(title_, "projects-title");
  pack_start(header_, Gtk::PACK_SHRINK);

  addClass(scroller_, "project-list");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  scroller_.set_propagate_natural_height(true);
  // The lower spacer is packed from the end, so it stays beneath the rows whatever positions they
  // are given; the upper one is the first child, and the rows start at position 1.
  list_.pack_start(spaceAbove_, Gtk::PACK_SHRINK);
  list_.pack_end(spaceBelow_, Gtk::PACK_SHRINK);
  spaceAbove_.set_no_show_all(true);
  spaceBelow_.set_no_show_all(true);
  scroller_.add(list_);
  // Scrolling changes the adjustment's value, while a new layout or list height changes its bounds
  // or page size. Either can bring other rows into view, so both signals are watched.
  scrolled_ =
      scroller_.get_vadjustment()->signal_value_changed().connect([this] { scheduleRowsInView(); });
  resized_ =
      scroller_.get_vadjustment()->signal_changed().connect([this] { scheduleRowsInView(); });
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

  addClass(footer_, "projects-footer");
  for (Gtk::Button* button : {&newProject_, &import_, &picture_}) {
    addClass(*button, "footer-button");
    button->set_valign(Gtk::ALIGN_CENTER);
    footer_.pack_start(*button, Gtk::PACK_SHRINK);
  }
  addClass(message_, "import-message");
  message_.set_line_wrap(true);
  message_.set_xalign(0);
  message_.set_no_show_all(true);
  footer_.pack_start(message_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(footer_, Gtk::PACK_SHRINK);

  // A new project never shares its name with another one.
  newProject_.signal_clicked().connect(
      [this] { store_.createProject(freeProjectName(*store_.getState().projects)); });
  import_.signal_clicked().connect([this] { importFile(); });
  picture_.signal_clicked().connect([this] { exportPicture(); });

  // The panel is at most 80 % of the window's height; the list scrolls inside it. The limit
  // is set between layouts, never from inside one.
  signal_map().connect([this] {
    scheduleHeightLimit();
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
      // Connected ahead of the window's default handler, and returns false so the event carries
      // on. The unmap handler below disconnects it, so showing the dialog again does not leave two
      // handlers.
      windowResize_ = window->signal_configure_event().connect(
          [this](GdkEventConfigure*) {
            scheduleHeightLimit();
            return false;
          },
          false);
    }
  });
  signal_unmap().connect([this] { windowResize_.disconnect(); });

  // The subscription reports only later changes, so the first rows are filled in by hand.
  refresh(store_.getState());
  subscription_ = store_.subscribe([this](const CircuitState& next, const CircuitState& previous) {
    if (next.projects != previous.projects || next.activeProjectId != previous.activeProjectId) {
      refresh(next);
    }
  });
  show_all_children();
}

// Clearing the flag first tells file callbacks still to come that the dialog is gone. The
// subscription, idle callbacks and signal handlers capture `this` and are cut off before the
// members are destroyed.
ProjectsDialog::~ProjectsDialog() {
  *alive_ = false;
  subscription_.reset();
  windowResize_.disconnect();
  heightLimit_.disconnect();
  rowsInView_.disconnect();
  scrolled_.disconnect();
  resized_.disconnect();
  for (auto& [id, row] : rows_) row->stopRenaming();
}

void ProjectsDialog::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // Exactly 28 rem: a long project name is shortened, it never widens the panel.
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  minimum = std::max(minimum, PROJECTS_PANEL_WIDTH);
  // The natural width is the minimum, so the content never asks for more room than it needs at
  // least.
  natural = minimum;
}

std::string ProjectsDialog::message() const {
  return message_.get_visible() ? std::string(message_.get_text()) : std::string();
}

// Gives the made rows from top to bottom; the cast passes over the two spacers, which are children
// of the same box.
std::vector<ProjectRow*> ProjectsDialog::rows() {
  std::vector<ProjectRow*> inOrder;
  for (Gtk::Widget* child : list_.get_children()) {
    if (auto* row = dynamic_cast<ProjectRow*>(child)) inOrder.push_back(row);
  }
  return inOrder;
}

// Null means that no row is made at the moment, which is also the case for a listed project far
// out of view.
ProjectRow* ProjectsDialog::rowFor(const std::string& projectId) {
  auto it = rows_.find(projectId);
  return it == rows_.end() ? nullptr : it->second.get();
}

void ProjectsDialog::refresh(const CircuitState& state) {
  order_ = keptRowOrder(order_, *state.projects);
  const double now = services_.clock.nowMs();
  std::unordered_map<std::string, const Project*> byId;
  for (const Project& project : *state.projects) byId.emplace(project.id, &project);
  // Rows whose project is gone go; the click that deleted one is still being handled.
  for (auto it = rows_.begin(); it != rows_.end();) {
    auto project = byId.find(it->first);
    if (project != byId.end()) {
      it->second->display(*project->second, project->first == state.activeProjectId,
                          formatRelativeTime(project->second->updatedAt, now));
      ++it;
      continue;
    }
    it->second->stopRenaming();
    list_.remove(*it->second);
    // The idle callback owns the row, which is destroyed along with the callback after it has run,
    // once the current click has returned.
    Glib::signal_idle().connect_once([gone = std::shared_ptr<ProjectRow>(it->second.release())] {});
    it = rows_.erase(it);
  }
  showRowsInView();
}

ProjectRow& ProjectsDialog::makeRow(const std::string& projectId) {
  auto row = std::make_unique<ProjectRow>(projectId);
  ProjectRow* made = row.get();
  // The handlers hold a copy, because `projectId` can refer to an element of order_, which refresh
  // replaces.
  const std::string id = projectId;
  made->nameButton().signal_clicked().connect([this, id] { store_.switchProject(id); });
  // Capturing the bare pointer works because the button belongs to the row: the handler goes when
  // the row does.
  made->renameButton().signal_clicked().connect([this, made] { startRename(*made); });
  made->duplicateButton().signal_clicked().connect([this, id] { store_.duplicateProject(id); });
  made->exportButton().signal_clicked().connect([this, id] { exportProject(id); });
  made->deleteButton().signal_clicked().connect(
      [this, made] { deleteProject(made->projectId(), made->projectName()); });
  const CircuitState& state = store_.getState();
  if (const Project* project = findProject(state.projects, projectId)) {
    made->display(*project, project->id == state.activeProjectId,
                  formatRelativeTime(project->updatedAt, services_.clock.nowMs()));
  }
  list_.pack_start(*made, Gtk::PACK_SHRINK);
  made->show();
  rows_.emplace(projectId, std::move(row));
  return *made;
}

void ProjectsDialog::scheduleRowsInView() {
  // Many scroll events before the next idle turn lead to one update. The callback returns false,
  // which ends the connection and allows the next one to be scheduled.
  if (rowsInView_.connected()) return;
  // Between layouts, and before the frame is drawn, so the rows are there when it is.
  rowsInView_ = Glib::signal_idle().connect(
      [this] {
        showRowsInView();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

// Makes the rows around the visible part and removes the others. With a pitch of 40, a scroll
// value of 2000 and a page of 400, rows 50 to 59 are in view; 20 more each way give first 30 and
// last 80 (exclusive). In a list of 100, the spacers then stand for 30 rows above and 20 below.
void ProjectsDialog::showRowsInView() {
  const int count = static_cast<int>(order_.size());
  const int pitch = rowPitch_ > 0 ? rowPitch_ : PITCH_BEFORE_MEASURE;
  Glib::RefPtr<Gtk::Adjustment> scroll = scroller_.get_vadjustment();
  int first = 0;
  int last = std::min(count, ROWS_BEFORE_LAYOUT);
  // A page size of zero means the list has not been laid out yet, and the first ROWS_BEFORE_LAYOUT
  // rows are made instead.
  if (scroll->get_page_size() > 0) {
    first = static_cast<int>(std::floor(scroll->get_value() / pitch)) - ROWS_AROUND_VIEW;
    last = static_cast<int>(std::ceil((scroll->get_value() + scroll->get_page_size()) / pitch)) +
           ROWS_AROUND_VIEW;
    // The scroll value can still belong to a longer list, for example after a deletion. Clamping
    // `first` before `last` keeps 0 <= first <= last <= count, which the iterator range below
    // relies on.
    first = std::clamp(first, 0, count);
    last = std::clamp(last, first, count);
  }
  const std::unordered_set<std::string> inView(order_.begin() + first, order_.begin() + last);
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (inView.count(it->first)) {
      ++it;
      continue;
    }
    // A row scrolled far enough away is destroyed, so a rename going on in it ends here.
    it->second->stopRenaming();
    list_.remove(*it->second);
    it = rows_.erase(it);
  }
  int position = 1;  // after the space above
  for (int i = first; i < last; ++i) {
    auto found = rows_.find(order_[static_cast<std::size_t>(i)]);
    ProjectRow& row =
        found != rows_.end() ? *found->second : makeRow(order_[static_cast<std::size_t>(i)]);
    // Rows made just now were packed at the end, and kept ones may have moved in order_, so each
    // is put in its place.
    list_.reorder_child(row, position++);
  }
  // Measured once, from whichever row the map gives first; all rows are taken to be equally high
  // from then on.
  if (rowPitch_ == 0 && !rows_.empty()) {
    int minimum = 0;
    int natural = 0;
    rows_.begin()->second->get_preferred_height(minimum, natural);
    if (natural > 0) rowPitch_ = natural + ROW_GAP;
  }
  // The rows not made keep their place: the list is as tall as if every row were there.
  const int measured = rowPitch_ > 0 ? rowPitch_ : pitch;
  auto standIn = [measured](Gtk::Box& space, int rowsStoodFor) {
    space.set_visible(rowsStoodFor > 0);
    // n rows have only n - 1 gaps between them, so one gap is taken off: 30 rows at a pitch of 40
    // stand for 1192 pixels. The max keeps zero rows from asking for a negative height.
    space.set_size_request(-1, std::max(0, rowsStoodFor * measured - ROW_GAP));
  };
  standIn(spaceAbove_, first);
  standIn(spaceBelow_, count - last);
}

void ProjectsDialog::startRename(ProjectRow& row) {
  const std::string id = row.projectId();
  row.beginRename([this, id](std::optional<std::string> name) {
    // No name means the rename ended without one to store. A new name goes to the store, whose
    // change brings it back to the row through refresh.
    if (name) store_.renameProject(id, *name);
  });
}

void ProjectsDialog::exportProject(const std::string& projectId) {
  std::optional<std::string> text = store_.exportProject(projectId);
  const Project* project = findProject(store_.getState().projects, projectId);
  if (!text || !project) return;
  // The save may finish after the dialog is gone. The callback holds only a weak reference, so it
  // does not prolong the flag's life, and it touches `this` only if the flag still exists and is
  // true.
  std::weak_ptr<bool> alive = alive_;
  services_.fileOutput.saveTextFile(project->name + ".json", PROJECT_EXPORT_TYPE, *text,
                                    [this, alive](FileSaveOutcome outcome) {
                                      auto living = alive.lock();
                                      if (!living || !*living) return;
                                      // A file that was not written is not kept quiet.
                                      if (outcome.status == FileSaveOutcome::Status::Failed) {
                                        setMessage(SAVE_FAILED_MESSAGE + outcome.error);
                                      }
                                    });
}

// The circuit as the canvas shows it now (lit LEDs, readings), in the light colours that print
// well, as a PNG at twice the canvas size, named after the circuit.
void ProjectsDialog::exportPicture() {
  const CircuitState& state = store_.getState();
  // The scene starts from the bare circuit, and the live results are added to it, so the picture
  // shows the state at the moment of the click.
  SceneState scene = pictureScene(state.components, state.wires, PictureOptions{});
  scene.solveResult = state.solveResult;
  scene.oledFramebuffers = state.oledFramebuffers;
  scene.rgbActivity = state.rgbActivity;
  std::string bytes;
  if (std::optional<std::string> error =
          renderCircuitPicture(scene, PictureFormat::Png, std::nullopt, bytes)) {
    setMessage(PICTURE_FAILED_MESSAGE + *error);
    return;
  }
  // Used when there is no active project or it has no active circuit.
  std::string name = "Circuit";
  if (const Project* project = findProject(state.projects, state.activeProjectId.value_or(""))) {
    if (const ProjectCircuit* circuit = activeCircuitOf(*project)) name = circuit->name;
  }
  std::weak_ptr<bool> alive = alive_;
  // The PNG's bytes travel in a std::string, which knows its length, so zero bytes in them do not
  // cut it short.
  services_.fileOutput.saveTextFile(name + ".png", PICTURE_TYPE, bytes,
                                    [this, alive](FileSaveOutcome outcome) {
                                      auto living = alive.lock();
                                      if (!living || !*living) return;
                                      if (outcome.status == FileSaveOutcome::Status::Failed) {
                                        setMessage(PICTURE_FAILED_MESSAGE + outcome.error);
                                      }
                                    });
}

void ProjectsDialog::deleteProject(const std::string& projectId, const std::string& name) {
  // A project holds whole circuits and there is no undo for it: this always asks, whatever
  // the setting for deleting a part says.
  const Project* project = findProject(store_.getState().projects, projectId);
  if (!project) return;
  // Counted before the question is asked; `project` is not used after it, as the store's list may
  // change while the question is open.
  const std::size_t circuits = project->circuits.size();
  if (!services_.confirmation.confirm(deleteProjectQuestion(name, circuits))) return;
  store_.deleteProject(projectId);
}

// The fixed message's last character gives way to a colon, then the reason and a full stop follow.
// The constant must therefore not be empty and should end in a punctuation mark.
std::string invalidExportMessage(const std::string& whyNot) {
  if (whyNot.empty()) return INVALID_EXPORT_MESSAGE;
  std::string message(INVALID_EXPORT_MESSAGE);
  message.back() = ':';
  return message + " " + whyNot + ".";
}

void ProjectsDialog::importFile() {
  std::weak_ptr<bool> alive = alive_;
  // The bytes as they are: the export reader names a byte that is not UTF-8 and where it is.
  services_.fileInput.chooseFile("Import Project",
                                 FileTypeFilter{"JSON files", {"*.json"}, {PROJECT_EXPORT_TYPE}},
                                 FileReadMode::Bytes, [this, alive](FileChoice choice) {
                                   auto living = alive.lock();
                                   if (!living || !*living) return;
                                   // Cancelling leaves an earlier message standing; any other
                                   // outcome clears it first, so an old error does not remain
                                   // beside a successful import.
                                   if (choice.status == FileChoice::Status::Cancelled) return;
                                   setMessage("");
                                   if (choice.status == FileChoice::Status::Failed) {
                                     setMessage(UNREADABLE_FILE_MESSAGE);
                                     return;
                                   }
                                   // On success the new project is listed, at the top; the active
                                   // one stays.
                                   std::string whyNot;
                                   if (!store_.importProject(choice.contents, &whyNot))
                                     setMessage(invalidExportMessage(whyNot));
                                 });
}

void ProjectsDialog::setMessage(const std::string& text) {
  message_.set_text(text);
  // An empty text hides the label, and message() reports a hidden label as an empty string.
  message_.set_visible(!text.empty());
}

void ProjectsDialog::scheduleHeightLimit() {
  // A drag of the window's edge sends many events; while one update is waiting, the others add
  // nothing.
  if (heightLimit_.connected()) return;
  // Before the next frame rather than when the main loop is idle: a window busy redrawing
  // would otherwise show the panel taller than its limit for as long as it stays busy.
  heightLimit_ = Glib::signal_idle().connect(
      [this] {
        limitListHeight();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void ProjectsDialog::limitListHeight() {
  Gtk::Widget* window = get_toplevel();
  // Before the panel is placed in a window, get_toplevel() can return a widget that is no window,
  // with no height to go by.
  if (window == nullptr || !window->get_is_toplevel()) return;
  const int windowHeight = window->get_allocated_height();
  // GTK reports a size of 1 for a widget that has not been laid out.
  if (windowHeight <= 1) return;
  // What the panel needs besides the list: header, footer, gaps and padding.
  int chrome = get_allocated_height() - scroller_.get_allocated_height();
  // Without a usable layout of the panel the difference is not positive, and a rough figure serves
  // until the next update.
  if (chrome <= 0) chrome = 120;
  // A window 900 high with 120 of chrome gives 720 - 120 = 600 for the list. In a very low window
  // the result would reach zero or less, so it stops at 1.
  const int limit = std::max(1, static_cast<int>(windowHeight * MAX_PANEL_SHARE) - chrome);
  // Setting the property asks for a new layout, so an unchanged limit is left alone.
  if (scroller_.get_max_content_height() != limit) scroller_.set_max_content_height(limit);
}

}  // namespace sparkbench
