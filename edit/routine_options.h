// The dialog records of text, drop shadow and frame optimization, as the
// host's option prompts (see command_options.h for the pattern).
#pragma once

#include <string>

#include "core/host.h"
#include "processing/drop_shadow.h"
#include "processing/frame_optimize.h"
#include "processing/text_render.h"

namespace quill::edit {

// "Add Text": settings "Add Text Dialog" ("Text", "Font name", "Font size",
// "Bold", "Italic", "Underline", "Strikeout"). The size is forced into 1 ... 100.
class TextOptionsPrompt final : public OptionsPrompt {
public:
    TextOptions options;

    std::string title() const override { return "Add Text"; }
    void load(SettingsStore& settings) override;
    void store(SettingsStore& settings) const override;
};

// "Add Drop Shadow": settings of that name ("Red", "Green", "Blue", "X Offset",
// "Y Offset", "Opacity", "Softness"), each forced into its range.
class ShadowOptionsPrompt final : public OptionsPrompt {
public:
    ShadowOptions options;

    std::string title() const override { return "Add Drop Shadow"; }
    void load(SettingsStore& settings) override;
    void store(SettingsStore& settings) const override;
};

// "Frame Optimization": settings "Optimization Option" ("Use Global
// Palette", "Reduce Pixel Count", "Optimize Method").
class OptimizeOptions final : public OptionsPrompt {
public:
    bool useGlobalPalette = false;
    bool reducePixelCount = false;
    OptimizeMethod chosenMethod = OptimizeMethod::FrameDifferencing; // kept while reduction is off

    // What the optimization runs with: None while the reduction box is off.
    OptimizeMethod method() const { return reducePixelCount ? chosenMethod : OptimizeMethod::None; }

    std::string title() const override { return "Frame Optimization"; }
    // A stored method other than 1 reads as 2 (minimum bounding rectangle).
    void load(SettingsStore& settings) override;
    void store(SettingsStore& settings) const override;
};

} // namespace quill::edit
