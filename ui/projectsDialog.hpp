// The "My Projects" dialog: every project, the most recently saved first, with the active one
// highlighted. Rows are made as they scroll into view (and a few around them), so a list of
// thousands of projects opens as fast as a short one. A row opens, renames, duplicates, exports or
// deletes its project; the footer makes a new one, imports an export file and exports a picture of
// the circuit on the canvas. It keeps no document state: only which row is being renamed and the
// import message, both gone when it closes.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/workbenchServices.hpp"
#include "ui/renameField.hpp"

namespace sparkbench {

inline constexpr int PROJECTS_PANEL_WIDTH = 448;  // 28 rem
inline constexpr const char* INVALID_EXPORT_MESSAGE = "That file is not a valid project export.";
inline constexpr const char* PROJECT_EXPORT_TYPE = "application/json";
inline constexpr const char* NEW_PROJECT_NAME = "Untitled Project";
inline constexpr const char* PICTURE_TYPE = "image/png";

// The refusal of an import, with where the file is wrong when that is known: "That file is not
// a valid project export: project.circuits: expected an array, missing."
std::string invalidExportMessage(const std::string& whyNot);

// "Delete the project "NAME" and its N circuits?" ("its 1 circuit" for one).
std::string deleteProjectQuestion(const std::string& name, std::size_t circuitCount);

// "Untitled Project" while no project has that name, else the first free "Untitled Project 2",
// "Untitled Project 3", ...
std::string freeProjectName(const std::vector<Project>& projects);

// The projects in the order the dialog lists them when it opens: most recently updated first,
// projects with equal times in list order.
std::vector<const Project*> projectsByRecency(const std::vector<Project>& projects);

// The row order while the dialog stays open: `shown` keeps its order, minus the projects that are
// gone; projects new since are put on top, most recent first. A row never moves under the
// pointer because an edit saved its project.
std::vector<std::string> keptRowOrder(const std::vector<std::string>& shown,
                                      const std::vector<Project>& projects);

class ProjectRow : public Gtk::Box {
 public:
  explicit ProjectRow(std::string projectId);

  const std::string& projectId() const { return projectId_; }
  const std::string& projectName() const { return name_; }
  Gtk::Button& nameButton() { return nameButton_; }
  Gtk::Label& ageLabel() { return age_; }
  RenameField& renameField() { return field_; }
  Gtk::Button& renameButton() { return rename_; }
  Gtk::Button& duplicateButton() { return duplicate_; }
  Gtk::Button& exportButton() { return export_; }
  Gtk::Button& deleteButton() { return delete_; }

  void display(const Project& project, bool active, const std::string& age);
  // Puts the field in the name's place; `finished` gets the trimmed text, if not blank.
  void beginRename(RenameField::Finished finished);
  void stopRenaming() { field_.abandon(); }

 private:
  std::string projectId_;
  std::string name_;
  Gtk::Button nameButton_;
  Gtk::Box nameContent_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label nameLabel_;
  Gtk::Label age_;
  RenameField field_;
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Button rename_{"Rename"};
  Gtk::Button duplicate_{"Duplicate"};
  Gtk::Button export_{"Export"};
  Gtk::Button delete_{"Delete"};
};

class ProjectsDialog : public Gtk::Box {
 public:
  // The dialog answers its own questions through `services` (confirmation, file chooser,
  // save dialog, clock).
  ProjectsDialog(CircuitStore& store, WorkbenchServices& services, std::function<void()> close);
  ~ProjectsDialog() override;
  ProjectsDialog(const ProjectsDialog&) = delete;
  ProjectsDialog& operator=(const ProjectsDialog&) = delete;

  Gtk::Button& closeButton() { return close_; }
  Gtk::Button& newProjectButton() { return newProject_; }
  Gtk::Button& importButton() { return import_; }
  Gtk::Button& pictureButton() { return picture_; }
  // The import message; empty when there is none.
  std::string message() const;
  Gtk::Label& messageLabel() { return message_; }
  // The rows that exist now (those in view and a few around them), in their order.
  std::vector<ProjectRow*> rows();
  ProjectRow* rowFor(const std::string& projectId);
  // How many projects the list holds, made into rows or not.
  std::size_t listedCount() const { return order_.size(); }
  Gtk::ScrolledWindow& scroller() { return scroller_; }

 private:
  void refresh(const CircuitState& state);
  // Makes the rows of the projects in view, drops the others, and sizes the space they stand for.
  void showRowsInView();
  void scheduleRowsInView();
  ProjectRow& makeRow(const std::string& projectId);
  void startRename(ProjectRow& row);
  void exportProject(const std::string& projectId);
  void deleteProject(const std::string& projectId, const std::string& name);
  void importFile();
  void exportPicture();
  void setMessage(const std::string& text);
  void scheduleHeightLimit();
  void limitListHeight();
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

  CircuitStore& store_;
  WorkbenchServices& services_;
  std::function<void()> onClose_;
  // File dialogs answer later; their callbacks check this before touching the dialog.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Label title_{"My Projects"};
  Gtk::Button close_{"Close"};
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 8};
  // The height of the rows above and below those that exist.
  Gtk::Box spaceAbove_;
  Gtk::Box spaceBelow_;
  std::map<std::string, std::unique_ptr<ProjectRow>> rows_;
  std::vector<std::string> order_;  // project ids in the order of the rows
  int rowPitch_ = 0;                // a row's height and the gap after it, once measured
  sigc::connection rowsInView_;
  sigc::connection scrolled_;
  sigc::connection resized_;
  Gtk::Box footer_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button newProject_{"New Project"};
  Gtk::Button import_{"Import"};
  Gtk::Button picture_{"Export Picture\u2026"};
  Gtk::Label message_;
  Subscription subscription_;
  sigc::connection windowResize_;
  sigc::connection heightLimit_;
};

}  // namespace sparkbench
