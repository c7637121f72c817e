// Optimized animations shown by a decoder nobody here wrote: imagemagick
// composes every frame of the original file and of the optimized one
// (-coalesce), and the two must agree at every pixel of every frame.
#include <gtest/gtest.h>
#include <set>

#include "core/frame_picture.h"
#include "core/layer_stack.h"

#include "core/host.h"
#include "formats/image_file.h"
#include "processing/frame_optimize.h"
#include "tests/support/file_bytes.h"
#include "tests/support/peers.h"
#include "tests/support/temp_dir.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::runTool;

struct Composed {
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint8_t>> frames; // RGBA, canvas size
};

// imagemagick's composition of every frame.
std::optional<Composed> coalesced(const fs::path& file)
{
    Composed c;
    std::string size, rgba;
    if (runTool({"identify", "-format", "%W %H\n", file.string()}, &size) != 0 ||
        sscanf(size.c_str(), "%d %d", &c.width, &c.height) != 2)
        return std::nullopt;
    if (runTool({"convert", file.string(), "-coalesce", "-depth", "8", "rgba:-"}, &rgba) != 0)
        return std::nullopt;
    const size_t frameBytes = size_t(c.width) * size_t(c.height) * 4;
    if (frameBytes == 0 || rgba.size() % frameBytes != 0)
        return std::nullopt;
    for (size_t at = 0; at < rgba.size(); at += frameBytes)
        c.frames.emplace_back(rgba.begin() + long(at), rgba.begin() + long(at + frameBytes));
    return c;
}

// "have X, want Y" at the first point where two compositions differ
// (colours of fully transparent points do not count).
::testing::AssertionResult sameComposition(const Composed& have, const Composed& want)
{
    if (have.width != want.width || have.height != want.height || have.frames.size() != want.frames.size())
        return ::testing::AssertionFailure()
               << "have " << have.frames.size() << " frames of " << have.width << "x" << have.height << ", want "
               << want.frames.size() << " of " << want.width << "x" << want.height;
    for (size_t f = 0; f < want.frames.size(); ++f)
        for (size_t p = 0; p < want.frames[f].size(); p += 4) {
            const uint8_t* a = &have.frames[f][p];
            const uint8_t* b = &want.frames[f][p];
            const bool same = a[3] == b[3] && (a[3] == 0 || std::equal(a, a + 3, b));
            if (!same)
                return ::testing::AssertionFailure()
                       << "frame " << f << " at (" << (p / 4) % size_t(want.width) << ", "
                       << (p / 4) / size_t(want.width) << "): have rgba " << int(a[0]) << "," << int(a[1]) << ","
                       << int(a[2]) << "," << int(a[3]) << ", want " << int(b[0]) << "," << int(b[1]) << ","
                       << int(b[2]) << "," << int(b[3]);
        }
    return ::testing::AssertionSuccess();
}

// This program's own composition of every frame (the disposal rule of the
// frame pictures), as RGBA over the screen.
Composed programComposition(const ImageFileRequest& file)
{
    Composed c{file.screenWidth, file.screenHeight, {}};
    for (size_t i = 0; i < file.frames.size(); ++i) {
        LayerStack stack;
        buildFramePicture(file.frames, int(i), c.width, c.height, stack);
        const size_t points = size_t(c.width) * size_t(c.height);
        std::vector<uint8_t> color(points * 3), opacity(points), rgba(points * 4);
        if (stack.count())
            stack.render(Rect{0, 0, c.width - 1, c.height - 1}, color.data(), c.width * 3, opacity.data(), c.width);
        for (size_t p = 0; p < points; ++p) {
            std::copy_n(&color[3 * p], 3, &rgba[4 * p]);
            rgba[4 * p + 3] = opacity[p];
        }
        c.frames.push_back(std::move(rgba));
    }
    return c;
}

using Args = std::vector<std::string>;

Args joined(std::initializer_list<Args> parts)
{
    Args all;
    for (const Args& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Parenthesised arguments make an image of their own after the last one.
Args own(const Args& image) { return joined({{"("}, image, {")"}}); }

// Shapes drawn in one colour.
Args drawn(const std::string& color, std::initializer_list<std::string> shapes)
{
    Args args{"-fill", color};
    for (const std::string& shape : shapes)
        args.insert(args.end(), {"-draw", shape});
    return args;
}

// A transparent canvas with what is drawn on it.
Args sprite(const std::string& size, const Args& drawing) { return joined({{"-size", size, "xc:none"}, drawing}); }

// The last image again with something drawn on it, and image `index` again.
Args drawnOnLast(const Args& drawing) { return own(joined({{"+clone"}, drawing})); }
Args copyOf(const std::string& index) { return own({"-clone", index}); }

// Animations made by imagemagick: full frames of a photo-like gradient with
// per-frame dithering (every frame differs a little everywhere), moving
// shapes over a kept background, and sprites on a transparent canvas that
// are restored to the background or to the previous picture.
std::vector<fs::path> makeAnimations(const fs::path& dir)
{
    const std::string box = "rectangle 10,10 30,26";
    const Args blueSprite = sprite("50x30", drawn("blue", {"rectangle 8,8 30,20"}));
    const std::vector<std::pair<std::string, Args>> recipes = {
        {"gradient.gif", joined({{"-size", "72x48", "gradient:#1060c0-#f0a020"},
                                 drawnOnLast(drawn("#30ff30", {box})),
                                 drawnOnLast(drawn("#ff3030", {"circle 50,30 58,38"})),
                                 copyOf("0")})},
        {"shapes.gif", joined({{"-size", "64x40", "xc:#204080"},
                               drawnOnLast(drawn("yellow", {box})),
                               drawnOnLast(drawn("white", {"point 60,2", "point 1,38"})),
                               copyOf("1"),
                               copyOf("1")})},
        {"sprites_background.gif", joined({{"-dispose", "Background"},
                                           sprite("50x30", drawn("red", {"rectangle 2,2 12,12"})),
                                           own(blueSprite),
                                           own(joined({blueSprite, drawn("green", {"point 29,19"})}))})},
        {"sprites_previous.gif", joined({{"-size", "50x30", "xc:#808080", "-dispose", "Previous"},
                                         own(sprite("50x30", drawn("red", {"rectangle 2,2 12,12"}))),
                                         own(sprite("50x30", drawn("red", {"rectangle 3,2 13,12"}))),
                                         {"-dispose", "None"},
                                         own(sprite("50x30", drawn("cyan", {"rectangle 20,5 40,25"})))})},
    };
    std::vector<fs::path> made;
    for (const auto& [name, args] : recipes) {
        std::vector<std::string> command{"convert"};
        command.insert(command.end(), args.begin(), args.end());
        command.insert(command.end(), {"-set", "delay", "7", "-loop", "0", (dir / name).string()});
        if (runTool(command) == 0)
            made.push_back(dir / name);
        else
            ADD_FAILURE() << "imagemagick could not make " << name;
    }
    return made;
}

TEST(OptimizeFramesInterop, EveryFrameComposesAsTheOriginal)
{
    QUILL_REQUIRE_TOOL("convert");
    QUILL_REQUIRE_TOOL("identify");
    HeadlessHost host;
    ScopedHost scope(host);
    testing::TempDir dir;
    std::vector<fs::path> inputs = makeAnimations(dir.path());
    const fs::path suite = testing::testDataPath("gif-test-suite");
    for (const std::string& name : testing::folderListing(suite))
        if (name.rfind("animated", 0) == 0)
            inputs.push_back(suite / name);
    ASSERT_GE(inputs.size(), 10u);

    // Decoders clear the rectangle of a frame restored to the background,
    // while this program shows what lay under it; in these files that
    // differs, so what the program shows is what the optimized file must
    // show everywhere.
    const std::set<std::string> readDifferently = {"animated_transparent_frame_restorebackground_loop.gif",
                                                   "animated_transparent_loop.gif"};
    for (const fs::path& input : inputs) {
        ImageFileRequest request;
        request.fileName = input;
        ASSERT_EQ(readImageFile(request), ResultCode::Ok) << input;
        const Composed shown = programComposition(request);
        if (const auto peer = coalesced(input)) {
            if (readDifferently.count(input.filename().string()))
                EXPECT_FALSE(sameComposition(*peer, shown)) << input.filename();
            else
                EXPECT_TRUE(sameComposition(*peer, shown)) << input.filename();
        } // imagemagick refuses frames beyond the logical screen

        for (OptimizeMethod method : {OptimizeMethod::FrameDifferencing, OptimizeMethod::BoundingRectangle}) {
            ImageFileRequest output = request;
            ASSERT_EQ(OptimizeFrames(request.frames, request.screenWidth, request.screenHeight, method, nullptr, {},
                                     output.frames),
                      ResultCode::Ok);
            output.fileName = dir / ("optimized_" + std::to_string(int(method)) + "_" + input.filename().string());
            ASSERT_EQ(writeImageFile(output, OverwriteMode::Replace), ResultCode::Ok) << output.fileName;
            const auto have = coalesced(output.fileName);
            ASSERT_TRUE(have) << output.fileName;
            EXPECT_TRUE(sameComposition(*have, shown)) << input.filename() << " method " << int(method);
        }
    }
}

} // namespace
} // namespace quill
