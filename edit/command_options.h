// The records of the command dialogs, as the host's option prompts: each
// starts from what the command needs (the image's size, the stored
// settings), the host shows its dialog for it (or, headless, keeps the stored
// values), and a confirmed dialog stores its values back. The command then
// receives the record's values as plain parameters.
#pragma once

#include <optional>
#include <string>

#include "core/host.h"
#include "processing/canvas.h"
#include "processing/conversion_options.h"
#include "processing/resample.h"

namespace quill::edit {

// "Bitmap": settings "Bitmap Option" ("Dither", "Threshold").
class BitmapOptionsPrompt final : public OptionsPrompt {
public:
    BitmapOptions options;

    std::string title() const override { return "Bitmap"; }
    // Values outside their ranges (a damaged store) fall back to the defaults.
    void load(SettingsStore& settings) override;
    void store(SettingsStore& settings) const override;
};

// "Palette Options": settings "Index Color Option" ("Palette", "Number
// Colors", "Dither").
class IndexedOptionsPrompt final : public OptionsPrompt {
public:
    IndexedOptions options;

    std::string title() const override { return "Palette Options"; }
    // A kind or dither outside its range falls back to the default; the count
    // is kept as stored (the conversion refuses counts it cannot make).
    void load(SettingsStore& settings) override;
    void store(SettingsStore& settings) const override;
};

// "Resize image". The fields start at the target's size; the aspect-ratio
// link is computed from that starting size.
class ResizeOptions final : public OptionsPrompt {
public:
    static constexpr int kMaxSide = 65530; // the dialog's field range is 0 .. 65530

    ResizeOptions(int startWidth, int startHeight, bool methodChoice)
        : width(startWidth), height(startHeight), startWidth_(startWidth), startHeight_(startHeight),
          methodChoice_(methodChoice)
    {
    }

    int width;
    int height;
    bool keepAspect = true;
    ResampleMethod method = ResampleMethod::Nearest;

    // Typing in one field updates the other while the aspect ratio is kept
    // (integer division by the starting size).
    void setWidth(int value);
    void setHeight(int value);
    // Turning the aspect-ratio box on restores the starting size.
    void setKeepAspect(bool on);
    // Whether the image allowed a method choice; otherwise it is Nearest.
    bool methodChoice() const { return methodChoice_; }

    std::string title() const override { return "Resize image"; }
    void load(SettingsStore& settings) override;
    // Stores the aspect-ratio link always, the method only when the image
    // allowed a choice.
    void store(SettingsStore& settings) const override;

private:
    int startWidth_;
    int startHeight_;
    bool methodChoice_;
};

// "Canvas Size". The fields start at the current canvas size.
class CanvasOptions final : public OptionsPrompt {
public:
    CanvasOptions(int startWidth, int startHeight) : request{startWidth, startHeight, false} {}

    CanvasRequest request;

    std::string title() const override { return "Canvas Size"; }
    void load(SettingsStore& settings) override;
    void store(SettingsStore& settings) const override;
};

// "Rotate": direction and angle 0 .. 360.
class RotateOptions final : public OptionsPrompt {
public:
    bool clockwise = true;
    int angle = 0;

    // The angle handed to the rotation: negated for counter-clockwise.
    int signedAngle() const { return clockwise ? angle : -angle; }

    std::string title() const override { return "Rotate"; }
    void load(SettingsStore& settings) override;
    void store(SettingsStore& settings) const override;
};

// Shows a record through the current host; the record when confirmed.
template <class Record> std::optional<Record> ask(Record record)
{
    if (!currentHost().editOptions(record))
        return std::nullopt;
    return record;
}

} // namespace quill::edit
