#pragma once

namespace kl {

class PersonsGridLayout;
class TfmMain;

// The main window's captions in the interface language: every command,
// group, side-bar entry and label, the pages' own captions, and the list of
// languages the ribbon offers.
class MainCaptions {
public:
    MainCaptions(TfmMain& w, PersonsGridLayout& grid);

    // Captions every area of the window; runs after each change of language.
    void localize();
    // Fills the language combo from the translation file beside the program.
    void fillLanguages();
    // Names each language of the list by its own name and, where the
    // interface speaks another, by the interface's word for it too.
    void captionLanguages();
    // How often localize ran (tests check it runs once at start).
    int runs() const { return runs_; }

private:
    TfmMain& w_;
    PersonsGridLayout& grid_;
    int runs_ = 0;
};

} // namespace kl
