// Accessible names, shortcuts and help texts of controls, checked on the ATK
// objects that AT-SPI reads.
#include "ui/naming.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/cshelp.h>
#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "help/help_tables.h"
#include "help/help_topics.h"
#include "support/gui_test_support.h"
#include "ui/control_annotations.h"

namespace tarnwick {
namespace {

// Collects log messages instead of printing them.
class CapturedLog : public wxLog {
public:
    // SetActiveTarget hands back the target it replaces, and that pointer is kept so the
    // destructor can reinstate it. Without this, wxLog would go on pointing at an object whose
    // scope has ended. Captures therefore have to end in the reverse order of their creation,
    // which plain local variables give.
    CapturedLog() : previous_(wxLog::SetActiveTarget(this)) {}
    ~CapturedLog() override { wxLog::SetActiveTarget(previous_); }
    std::vector<std::string> errors;

protected:
    // Records below or above error level are dropped here, and nothing is passed on to the
    // previous target. An empty errors list therefore means no error was logged, not that nothing
    // was logged.
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override {
        if (level == wxLOG_Error) errors.push_back(message.utf8_string());
    }

private:
    wxLog* previous_;
};

// The returned pointer is borrowed from the widget, so callers must not unref it. A test that
// needs the accessible to outlive its widget has to take its own reference first.
AtkObject* accessible_of(GtkWidget* widget) {
    return gtk_widget_get_accessible(widget);
}
// ATK returns null for an object without a name. It becomes an empty string here so that it can be
// compared, which means this helper can't tell a missing name from an empty one.
std::string atk_name(GtkWidget* widget) {
    const char* name = atk_object_get_name(accessible_of(widget));
    return name ? name : "";
}
// Reads the keybinding of action 0 only. An accessible without the action interface and an action
// without a binding both give an empty string, so a comparison with "<Alt>t" fails cleanly instead
// of dereferencing null.
std::string keybinding(GtkWidget* widget) {
    AtkObject* accessible = accessible_of(widget);
    if (!ATK_IS_ACTION(accessible)) return "";
    const char* binding = atk_action_get_keybinding(ATK_ACTION(accessible), 0);
    return binding ? binding : "";
}

class NamingTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "Naming");
        panel = new wxPanel(frame);
        frame->Show();
    }
    void TearDown() override {
        // Destroying a top-level window only queues it for deletion. Pumping the loop lets the
        // deletion happen before the next test starts, and the panel and its controls go with the
        // frame, so tests don't delete the controls they create.
        frame->Destroy();
        testing::pump_events(std::chrono::milliseconds(20));
    }
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

TEST_F(NamingTest, NameReachesTheAccessibleThatAtSpiReportsForEachKind) {
    // name() gives back the control it was passed with its own type, so creation and naming fit in
    // one expression and the result still offers the members of its class.
    auto* button = name(new wxButton(panel, wxID_ANY, "Go"), "Start singletrack production");
    auto* field = name(new wxTextCtrl(panel, wxID_ANY), "Production title");
    auto* multi = name(new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE),
                       "Report text");
    auto* choice = name(new wxChoice(panel, wxID_ANY), "Denoising method");
    auto* list = name(new wxListBox(panel, wxID_ANY), "Output files");
    auto* view = name(new wxDataViewListCtrl(panel, wxID_ANY), "Batch files");
    auto* book = name(new wxNotebook(panel, wxID_ANY), "Sections");

    EXPECT_EQ(button->GetName(), "Start singletrack production");
    EXPECT_EQ(atk_name(button->GetHandle()), "Start singletrack production");
    EXPECT_EQ(atk_name(field->GetHandle()), "Production title");
    EXPECT_EQ(atk_name(multi->GetConnectWidget()), "Report text");  // the text view, not its scrolled window
    EXPECT_EQ(atk_name(choice->GetHandle()), "Denoising method");
    EXPECT_EQ(atk_name(list->GetConnectWidget()), "Output files");
    // The handle of a data view is the scrolled container, and the tree view that holds the rows
    // is its child. The name has to be on that child, so the test steps down to it before reading.
    EXPECT_EQ(atk_name(gtk_bin_get_child(GTK_BIN(view->GetHandle()))), "Batch files");
    EXPECT_EQ(atk_name(book->GetHandle()), "Sections");
    // The record remembers which native widget received the name. For a multi-line field that is
    // the inner text view, the same widget the name was read from above.
    EXPECT_EQ(annotations(multi)._accessible_name_hwnd, static_cast<void*>(multi->GetConnectWidget()));
}

// The status line and the progress bar are read by what they are, not by
// whatever they show at the moment.
TEST_F(NamingTest, StaticTextsAndGaugesCarryTheirAccessibleName) {
    auto* text = name(new wxStaticText(panel, wxID_ANY, "Ready."), "Status summary");
    auto* gauge = name(new wxGauge(panel, wxID_ANY, 100), "Progress indicator");
    EXPECT_EQ(text->GetName(), "Status summary");
    // A GTK label without an explicit name reports its own text, which would be "Ready." here.
    // This comparison shows that the given name takes precedence over the displayed text.
    EXPECT_EQ(atk_name(text->GetHandle()), "Status summary");
    EXPECT_EQ(atk_name(gauge->GetHandle()), "Progress indicator");
    EXPECT_EQ(annotations(text)._accessible_name_hwnd, static_cast<void*>(text->GetHandle()));
}

TEST_F(NamingTest, NamingTwiceKeepsTheMarkerAndUsesTheSecondName) {
    auto* field = new wxTextCtrl(panel, wxID_ANY);
    name(field, "First");
    // The marker is copied out before the second call, so the later comparison is between the old
    // and the new value even though both come from the same record.
    const auto marker = annotations(field)._accessible_name_hwnd;
    name(field, "Second");
    EXPECT_EQ(atk_name(field->GetHandle()), "Second");
    EXPECT_EQ(field->GetName(), "Second");
    EXPECT_EQ(annotations(field)._accessible_name_hwnd, marker);
    EXPECT_TRUE(annotations(field)._select_on_focus_bound);
}

TEST_F(NamingTest, DestroyClearsNameAndShortcutAndDropsTheRecord) {
    // This field comes with its own label, which add_labeled places in the sizer and the shortcut
    // then turns into the field's mnemonic label. The label is a separate child of the panel and
    // outlives the field, so it must not keep pointing at the deleted entry.
    auto* field = named_text_control(panel, "Production title");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    add_labeled(panel, sizer, "Production title:", field);
    set_control_shortcut(field, "Alt+T");
    wxStaticText* label = annotations(field)._field_label;
    ASSERT_NE(label, nullptr);
    GtkWidget* entry = field->GetHandle();
    AtkObject* accessible = accessible_of(entry);
    // The extra reference keeps the accessible alive after its widget is gone. Without it, reading
    // its name after the delete would touch freed memory.
    g_object_ref(accessible);
    // Establishes that the label really points at the entry first. Otherwise the null check after
    // the delete would pass even if no link had ever been made.
    ASSERT_EQ(gtk_label_get_mnemonic_widget(GTK_LABEL(label->GetHandle())), entry);

    // Deleting a child window takes effect at once, so the checks can follow without pumping
    // events.
    delete field;

    // The struct member is read directly because atk_name would turn null into an empty string and
    // hide the difference between a cleared name and an empty one.
    EXPECT_EQ(accessible->name, nullptr);
    EXPECT_EQ(gtk_label_get_mnemonic_widget(GTK_LABEL(label->GetHandle())), nullptr);
    // The pointer is dangling by now and serves only as a lookup key. It must not be dereferenced.
    EXPECT_EQ(find_annotations(field), nullptr);
    g_object_unref(accessible);
    // This sizer was never set on the panel, so no window owns it and the test has to free it.
    delete sizer;
}

TEST_F(NamingTest, TablesWinOverTheCreatorsHelpText) {
    auto* ok = name(new wxButton(panel, wxID_OK, "OK"), "OK", "My own words.");
    // The expected text is looked up in the same tables, the control table first and the button
    // table second, so rewording an entry doesn't break the test. The assertion that follows stops
    // it from passing merely because neither table knows "OK".
    const auto entry = control_help_for("OK").value_or(button_help_for("OK").value_or(""));
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(ok->GetToolTipText().utf8_string(), entry);
    EXPECT_EQ(ok->GetHelpText().utf8_string(), entry);
    EXPECT_EQ(annotations(ok)._context_help_text, entry);

    // With no table entry the creator's text is used as given. With neither, as for the next
    // button, there is no tooltip and the stored help is nullopt, which is not the same as a
    // stored empty string.
    auto* other = name(new wxButton(panel, wxID_ANY, "Zz"), "Not in any table", "Own help.");
    EXPECT_EQ(other->GetToolTipText(), "Own help.");
    auto* bare = name(new wxButton(panel, wxID_ANY, "Yy"), "Also not in any table");
    EXPECT_TRUE(bare->GetToolTipText().empty());
    EXPECT_EQ(find_annotations(bare)->_context_help_text, std::nullopt);
}

TEST_F(NamingTest, SelectOnFocusOnlyForEditableFieldsAndOnlyFromTheKeyboard) {
    auto* editable = name(new wxTextCtrl(panel, wxID_ANY, "keep me"), "Editable");
    auto* read_only =
        name(new wxTextCtrl(panel, wxID_ANY, "fixed", wxDefaultPosition, wxDefaultSize, wxTE_READONLY),
             "Read only");
    EXPECT_TRUE(annotations(editable)._select_on_focus_bound);
    const ControlAnnotations* read_only_record = find_annotations(read_only);
    // The read-only field must have a record, since it was named, but no focus handler. Checking
    // the pointer first keeps a missing record a test failure rather than a crash.
    EXPECT_TRUE(read_only_record != nullptr && !read_only_record->_select_on_focus_bound);

    // From another control of the window, as Tab moves it.
    frame->Raise();
    // Focus has to rest on another control first, or focusing the editable field would be no
    // change and would raise no focus event. The wait is needed because GTK delivers focus changes
    // through the event loop.
    read_only->SetFocus();
    ASSERT_TRUE(testing::pump_events_until([&] { return wxWindow::FindFocus() == read_only; }));
    // Emptying the selection beforehand means that a selection seen later can only come from the
    // field gaining focus.
    editable->SetSelection(0, 0);
    editable->SetFocus();
    long from = -1, to = -1;
    // The selection may arrive some events after the focus, so it is polled. "keep me" has 7
    // characters, so a full selection runs from 0 to 7.
    EXPECT_TRUE(testing::pump_events_until([&] {
        editable->GetSelection(&from, &to);
        return from == 0 && to == 7;
    }));

    read_only->SetSelection(0, 0);
    // The event is made by hand and sent straight to the wx handlers, so nothing depends on the
    // window really gaining focus. Equal ends mean that nothing is selected.
    wxFocusEvent read_only_focus(wxEVT_SET_FOCUS, read_only->GetId());
    read_only_focus.SetEventObject(read_only);
    read_only->GetEventHandler()->ProcessEvent(read_only_focus);
    read_only->GetSelection(&from, &to);
    EXPECT_EQ(from, to);
}

// One button label with the shortcuts set on it in turn. The expected label and keybinding
// describe the state after the last shortcut, so a marker left over from an earlier one makes the
// case fail.
struct MnemonicCase {
    const char* label;
    std::vector<const char*> shortcuts;  // applied in order
    const char* expected_label;          // with wx mnemonic markers
    const char* expected_keybinding;     // as AT-SPI reads it
};

class ButtonMnemonicTest : public NamingTest, public ::testing::WithParamInterface<MnemonicCase> {};

TEST_P(ButtonMnemonicTest, LabelAndKeybinding) {
    const MnemonicCase& c = GetParam();
    auto* button = new wxButton(panel, wxID_ANY, "x");
    // SetLabelText escapes ampersands, so "Save & close" is stored as "Save && close" and the
    // ampersand is shown instead of marking the space after it.
    button->SetLabelText(wxString::FromUTF8(c.label));  // literal text, ampersands included
    name(button, c.label);
    CapturedLog log;
    for (const char* shortcut : c.shortcuts) set_control_shortcut(button, shortcut);
    EXPECT_EQ(button->GetLabel().utf8_string(), c.expected_label);
    EXPECT_EQ(keybinding(button->GetHandle()), c.expected_keybinding);
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(annotations(button)._main_shortcut, c.shortcuts.back());
    // The record keeps the label without markers or an added suffix. The "Open outputs folder"
    // case depends on starting from clean text: after Alt+O and then Alt+F only the f is marked.
    EXPECT_EQ(annotations(button)._shortcut_label_text, c.label);
    EXPECT_EQ(annotations(button)._accessible_shortcut_hwnd, static_cast<void*>(button->GetHandle()));
}

// The marker goes before the first matching letter, whatever its case: Alt+T on "Production title"
// marks the t inside the first word. "Start" has no q, so " (&Q)" is appended. Setting Alt+D three
// times must leave a single marker, and in "Save & close" the literal ampersand stays doubled next
// to the real marker.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonMnemonicTest,
    ::testing::Values(MnemonicCase{"Browse for singletrack audio or video file",
                                   {"Alt+B"},
                                   "&Browse for singletrack audio or video file",
                                   "<Alt>b"},
                      MnemonicCase{"Production title", {"Alt+T"}, "Produc&tion title", "<Alt>t"},
                      MnemonicCase{"Start", {"Alt+Q"}, "Start (&Q)", "<Alt>q"},
                      MnemonicCase{"Download", {"Alt+D", "Alt+D", "Alt+D"}, "&Download", "<Alt>d"},
                      MnemonicCase{"Save & close", {"Alt+C"}, "Save && &close", "<Alt>c"},
                      MnemonicCase{
                          "Open outputs folder", {"Alt+O", "Alt+F"}, "Open outputs &folder", "<Alt>f"}));

TEST_F(NamingTest, FieldShortcutMarksItsLabelAndGivesAtSpiTheKeybinding) {
    auto* field = named_text_control(panel, "Production title");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Here the panel takes ownership of the sizer, so unlike in the destroy test there is nothing
    // to free at the end.
    panel->SetSizer(sizer);
    add_labeled(panel, sizer, "Production title:", field);
    set_control_shortcut(field, "Alt+T");
    // The repeat is deliberate: a second call with the same shortcut must not put a second marker
    // into the label.
    set_control_shortcut(field, "Alt+T");
    wxStaticText* label = annotations(field)._field_label;
    ASSERT_NE(label, nullptr);
    // The label is hidden when named_text_control creates it, so being shown is the work of
    // add_labeled.
    EXPECT_TRUE(label->IsShown());
    EXPECT_EQ(label->GetLabel(), "Produc&tion title:");
    // A text field has no caption to carry a mnemonic. Its keybinding comes from the label that
    // names it as mnemonic widget, which is why the labelled-by relation is checked as well.
    EXPECT_EQ(keybinding(field->GetHandle()), "<Alt>t");
    AtkRelationSet* relations = atk_object_ref_relation_set(accessible_of(field->GetHandle()));
    EXPECT_TRUE(atk_relation_set_contains(relations, ATK_RELATION_LABELLED_BY));
    // atk_object_ref_relation_set returns a reference owned by the caller, unlike the borrowed
    // accessible it was asked of.
    g_object_unref(relations);
    EXPECT_EQ(annotations(field)._accessible_shortcut_hwnd, static_cast<void*>(field->GetHandle()));
}

TEST_F(NamingTest, ShortcutWithoutAnyLabelIsLoggedAndLeavesNoMarker) {
    // name() alone creates no label, so there is nothing to carry the mnemonic and the shortcut
    // can't be exposed.
    auto* field = name(new wxTextCtrl(panel, wxID_ANY), "Unlabelled");
    CapturedLog log;
    set_control_shortcut(field, "Alt+U");
    ASSERT_EQ(log.errors.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(log.errors[0].rfind("Could not set a control's accessible shortcut", 0), 0u) << log.errors[0];
    // The shortcut is recorded even though exposing it failed, and context_description can still
    // mention it. Only the marker for the accessible shortcut stays unset.
    EXPECT_EQ(annotations(field)._main_shortcut, "Alt+U");
    EXPECT_FALSE(annotations(field)._accessible_shortcut_hwnd);
}

TEST_F(NamingTest, NamedTextControlHasAHiddenLabelCreatedBeforeIt) {
    auto* field = named_text_control(panel, "Artist", "", "value", 0);
    wxStaticText* label = annotations(field)._field_label;
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->IsShown());
    EXPECT_EQ(label->GetLabel(), "Artist:");
    const wxWindowList& children = panel->GetChildren();
    // Children are listed in order of creation, so a smaller index proves that the label was made
    // before the field.
    EXPECT_LT(children.IndexOf(label), children.IndexOf(field));
    EXPECT_EQ(field->GetValue(), "value");
}

// A null help text means name() isn't called at all, while a blank one is stored and must be
// treated as no help. The two take different paths to the same fallback text.
struct DescriptionCase {
    const char* kind;
    const char* help;      // nullptr: no help text at all
    const char* shortcut;  // nullptr: none
    const char* expected;
};

// A kind that matches none of the names gives a plain panel. The "panel" case relies on this to
// reach the description for controls without a text of their own, and a misspelt kind would end up
// there too.
wxWindow* make_control(wxWindow* parent, const std::string& kind) {
    if (kind == "button") return new wxButton(parent, wxID_ANY, "Act");
    if (kind == "editable") return new wxTextCtrl(parent, wxID_ANY);
    if (kind == "read-only")
        return new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    if (kind == "choice") return new wxChoice(parent, wxID_ANY);
    if (kind == "list box") return new wxListBox(parent, wxID_ANY);
    if (kind == "data view") return new wxDataViewListCtrl(parent, wxID_ANY);
    if (kind == "check box") return new wxCheckBox(parent, wxID_ANY, "Check");
    if (kind == "notebook") return new wxNotebook(parent, wxID_ANY);
    return new wxPanel(parent);
}

class DescriptionTest : public NamingTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(DescriptionTest, AssemblesHelpFallbackAndNotes) {
    const DescriptionCase& c = GetParam();
    wxWindow* control = make_control(panel, c.kind);
    if (c.help != nullptr) name(control, "Description test control", c.help);
    if (c.shortcut != nullptr) {
        // The shortcut is written straight into the record, so no label or native mnemonic is
        // needed. The "choice" case gets here without having been named, so annotations() has to
        // supply a record by itself.
        annotations(control)._main_shortcut = c.shortcut;
    }
    EXPECT_EQ(context_description(control), c.expected);
}

// A description is built from up to three parts separated by blank lines: the help text or the
// fallback for the kind, the selection note for editable fields, and the shortcut note. Help is
// trimmed, so "  Shows the report.\n" loses its outer white space and " \n " counts as none.
// Buttons are said to be activated by their shortcut, other controls to be moved to.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionTest,
    ::testing::Values(
        DescriptionCase{
            "editable", nullptr, nullptr,
            "Type or edit text here.\n\nWhen you move into this field with "
            "the keyboard, its text is selected. Type to replace it, or press Home, End or an Arrow key "
            "to keep the text and edit part of it."},
        DescriptionCase{"button", "H", "Alt+S",
                        "H\n\nShortcut: Alt+S activates this button from the main window."},
        DescriptionCase{
            "editable", "Type the title.", "Alt+T",
            "Type the title.\n\nWhen you move into this field with the keyboard, its text is selected. "
            "Type to replace it, or press Home, End or an Arrow key to keep the text and edit part of "
            "it.\n\nShortcut: Alt+T moves to this control from the main window."},
        DescriptionCase{"read-only", nullptr, nullptr, "Review this text."},
        DescriptionCase{"read-only", "  Shows the report.\n", nullptr, "Shows the report."},
        DescriptionCase{"button", " \n ", nullptr, "Press Enter or Space to activate this action."},
        DescriptionCase{
            "choice", nullptr, "Alt+P",
            "Use Up and Down Arrow to review the available choices.\n\nShortcut: Alt+P moves to this "
            "control from the main window."},
        DescriptionCase{
            "list box", nullptr, nullptr,
            "Use the Arrow keys to review items. Use the documented selection shortcut when multiple "
            "selection is available."},
        DescriptionCase{
            "data view", nullptr, nullptr,
            "Use the Arrow keys to review items. Use the documented selection shortcut when multiple "
            "selection is available."},
        DescriptionCase{"check box", nullptr, nullptr,
                        "Press Space to switch between checked and not checked."},
        DescriptionCase{
            "notebook", nullptr, nullptr,
            "Use Control+Tab to move between pages, or Control plus 1 through 4 to choose Singletrack, "
            "Batch, Multitrack, or History directly."},
        DescriptionCase{"panel", nullptr, nullptr, "Use standard keyboard commands for this control."}));

TEST_F(NamingTest, StoredEmptyHelpTakesThePlaceOfTheToolkitHelpText) {
    auto* button = new wxButton(panel, wxID_ANY, "Act");
    // wxWidgets keeps help texts in the help provider, and without one SetHelpText has no effect.
    // Set returns the former provider for the caller to delete, which is null here, and the new
    // one stays installed after the test.
    if (wxHelpProvider::Get() == nullptr) delete wxHelpProvider::Set(new wxSimpleHelpProvider);
    button->SetHelpText("Toolkit text.");
    EXPECT_EQ(context_description(button), "Toolkit text.");
    // A stored empty string is a decision and not a gap: it hides the toolkit's text, and the
    // description falls back to the one for the kind of control.
    set_context_help_text(button, "");
    EXPECT_EQ(context_description(button), "Press Enter or Space to activate this action.");
}

TEST_F(NamingTest, ChoiceHelpFollowsTheCurrentSelection) {
    auto* choice = new wxChoice(panel, wxID_ANY);
    choice->Append("Off");
    choice->Append("Auto frequency");
    // The name has to be set before set_choice_help, because the help topic is found by the
    // control's name.
    name(choice, "Electrical hum reduction");
    set_choice_help(choice);
    const Topic* topic = find_topic("Electrical hum reduction");
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(choice->GetToolTipText().utf8_string(), topic->what);
    // Setting the selection from code sends no event, so the description must be worked out from
    // the selection at the moment it is asked for.
    choice->SetSelection(1);
    EXPECT_EQ(context_description(choice), choice_help("Electrical hum reduction", "Auto frequency"));
    choice->SetSelection(0);
    EXPECT_EQ(context_description(choice), choice_help("Electrical hum reduction", "Off"));
}

TEST_F(NamingTest, SelectedIndicesAscendForEachListKind) {
    auto* box = new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_EXTENDED);
    for (int i = 0; i < 6; ++i) box->Append(wxString::Format("item %d", i));
    EXPECT_TRUE(selected_indices(box).empty());
    // Rows are selected from the higher to the lower one, so a result in order of selection would
    // be 4, 1 and fail. The extended style is needed because a single-selection list would drop
    // row 4 when row 1 is selected.
    box->SetSelection(4);
    box->SetSelection(1);
    EXPECT_EQ(selected_indices(box), (std::vector<long>{1, 4}));

    auto* view = new wxDataViewListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDV_MULTIPLE);
    view->AppendTextColumn("File");
    for (int i = 0; i < 6; ++i) {
        // A row needs one value for each column, and this view has a single text column.
        wxVector<wxVariant> row;
        row.push_back(wxVariant(wxString::Format("row %d", i)));
        view->AppendItem(row);
    }
    EXPECT_TRUE(selected_indices(view).empty());
    view->SelectRow(4);
    view->SelectRow(1);
    EXPECT_EQ(selected_indices(view), (std::vector<long>{1, 4}));
}

TEST_F(NamingTest, DialogButtonsAreNamedHelpedAndWired) {
    auto* dialog = new wxDialog(frame, wxID_ANY, "Settings");
    wxStdDialogButtonSizer* buttons = dialog_buttons(dialog, dialog);
    auto* ok = buttons->GetAffirmativeButton();
    auto* cancel = buttons->GetCancelButton();
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(ok->GetName(), "OK");
    EXPECT_EQ(cancel->GetName(), "Cancel");
    EXPECT_EQ(atk_name(cancel->GetHandle()), "Cancel");
    EXPECT_EQ(cancel->GetToolTipText().utf8_string(), control_help_for("Cancel").value_or(""));
    // These ids are what the dialog consults to decide which button confirms it and which one
    // Escape presses.
    EXPECT_EQ(dialog->GetAffirmativeId(), wxID_OK);
    EXPECT_EQ(dialog->GetEscapeId(), wxID_CANCEL);
    // The sizer was not set on the dialog, so it is freed here. The buttons belong to the dialog
    // as child windows and go with it.
    delete buttons;
    dialog->Destroy();
}

TEST_F(NamingTest, PresetNameHelpNamesTheDialogsTextField) {
    wxTextEntryDialog dialog(frame, "New name", "Save preset");
    wxTextCtrl* field = set_preset_name_help(&dialog, "Type a name for the preset.");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetName(), "Preset name");
    EXPECT_EQ(atk_name(field->GetHandle()), "Preset name");
    EXPECT_EQ(field->GetToolTipText(), "Type a name for the preset.");

    // A dialog with a button but no text field has nothing to name, and this must raise
    // logic_error instead of returning null.
    wxDialog empty(frame, wxID_ANY, "Empty");
    new wxButton(&empty, wxID_OK, "OK");
    EXPECT_THROW(set_preset_name_help(&empty, "x"), std::logic_error);
}

TEST_F(NamingTest, RestoreFocusPutsTheRecordedSelectionBackAfterSelectOnFocus) {
    auto* other = new wxButton(panel, wxID_ANY, "Other");
    auto* field = name(new wxTextCtrl(panel, wxID_ANY, "abcdefgh"), "Restored");
    frame->Raise();
    // Focus starts on another control, so restoring it really moves it into the field and sets off
    // the select-on-focus handling that name() bound.
    other->SetFocus();
    testing::pump_events(std::chrono::milliseconds(50));
    // Select-on-focus would cover all 8 characters, 0 to 8. Reading 2 and 5 back shows that the
    // recorded selection was applied last.
    _restore_focus(field, std::make_pair(2L, 5L));
    long from = -1, to = -1;
    field->GetSelection(&from, &to);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 5);
    // The selection is empty at 3 while the separate insertion point says 6, so a result of 6
    // shows that the insertion point is applied after the selection.
    _restore_focus(field, std::make_pair(3L, 3L), 6L);
    EXPECT_EQ(field->GetInsertionPoint(), 6);
    _restore_focus(nullptr);  // a control that no longer exists: nothing happens
}

}  // namespace
}  // namespace tarnwick
