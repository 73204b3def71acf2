#pragma once

// The base of every main-window section: a page of the main window's notebook
// that owns its controls and choices and reaches the window only through its
// SectionHost. GUI thread only.

#include <wx/scrolwin.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "choices/preset_selection.h"
#include "service/preset_record.h"
#include "service/service_types.h"

class wxButton;

namespace tarnwick {

class PresetActions;
class PresetChoice;
class SectionHost;
struct PresetArea;
struct TabSettings;

// The sections in notebook order; the value is the page index.
enum class SectionKind { singletrack = 0, batch = 1, multitrack = 2, history = 3 };
inline constexpr std::size_t SECTION_COUNT = 4;

// The tab caption: "Singletrack", "Batch", "Multitrack" or "History".
std::string section_caption(SectionKind kind);

// A page that scrolls vertically only, with an unnamed container (the tab
// names it) and a vertical sizer. Owned by its parent notebook.
class Section : public wxScrolledWindow {
public:
    Section(wxWindow* parent, SectionHost& host, SectionKind kind);
    ~Section() override;

    SectionKind kind() const { return kind_; }

    // The control of this section that the Alt letter (upper case) reaches,
    // or nullptr when the letter reaches nothing here or belongs to the
    // shared area below the sections, which the host answers for itself.
    virtual wxWindow* shortcut_target(char letter) const = 0;
    // The section's preset choice, or nullptr when it has none.
    virtual PresetChoice* preset_choice() const { return nullptr; }
    // The actions of the section's preset area, or nullptr when it has none.
    PresetActions* preset_actions() const { return preset_actions_.get(); }
    // Called after the notebook has shown this section.
    virtual void on_selected() {}
    // Called when the journal of unfinished work changed outside the section.
    virtual void journal_changed() {}

protected:
    SectionHost& host() const { return host_; }
    // Says why an action cannot go on (the status, with focus) and moves the
    // keyboard to the control that puts it right.
    void refuse(const std::string& message, wxWindow* control) const;

    // Adds the preset area of `section` at the current end of the page, binds
    // its Refresh button to the host's preset load and gives it its preset
    // actions. `settings` gives the page's current custom choices: what Edit
    // may write into a preset, and whether the page replaces the preset's
    // output files (for the choice's help).
    PresetArea add_preset_area(PresetSection section, std::function<TabSettings()> settings);

    // A button named after its caption, added at the current end of the page.
    wxButton* add_button(const std::string& label);

    // Opens the processing dialog titled `title` on `algorithms`, showing what
    // `preset` (nothing: custom settings) would supply; stores the accepted
    // settings in `algorithms`. False, with nothing changed, when cancelled.
    bool edit_processing(const std::string& title, const std::optional<PresetRecord>& preset,
                         AlgorithmSettings& algorithms);

    // Opens the output dialog titled `title` on `output`; stores the accepted
    // choice (empty: the preset's outputs) in `output`. False, with nothing
    // changed, when cancelled.
    bool edit_output(const std::string& title, OutputSpec& output);

    // Gives each control that one of `letters` reaches here (shortcut_target)
    // its Alt shortcut.
    void set_shortcuts(std::initializer_list<char> letters);

private:
    SectionHost& host_;
    SectionKind kind_;
    std::unique_ptr<PresetActions> preset_actions_;
};

}  // namespace tarnwick
