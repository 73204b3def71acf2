#pragma once

// The Singletrack section: one recording becomes one production. Builds its
// controls on the main window's first page and handles them. GUI thread only.

#include <filesystem>
#include <string>
#include <vector>

class wxSizer;
class wxWindow;

namespace tarnwick {

class MainFrame;

// Adds the page's controls after its preset area and binds their handlers.
void build_singletrack_page(MainFrame& frame);

void on_choose_single(MainFrame& frame);
void on_processing(MainFrame& frame);
void on_single_output(MainFrame& frame);
// `skip_preflight`: the upload was already confirmed (by an accepted audition).
void on_start_single(MainFrame& frame, bool skip_preflight = false);

// Makes the folder of the first chosen recording the start of every recording
// chooser and keeps it for the next run; a failure to keep it is reported.
void remember_input_folder(MainFrame& frame, const std::vector<std::filesystem::path>& paths);

// The "Programme information and artwork" button in a row of its own, for the
// Singletrack ("single") or Multitrack ("multi") page.
void add_production_controls(MainFrame& frame, wxWindow* page, wxSizer* sizer, const std::string& kind);

}  // namespace tarnwick
