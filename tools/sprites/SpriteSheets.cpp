/*
 * Turns a folder of SVGs into one packed image with a description of where each picture lies.
 * Build has ReadList settle the names, order and scale, lets Rasterise draw each file or puts a
 * Checker in its place, then packs the pictures in rows and copies them in with Blit. Problems
 * with the list or a picture are gathered as text in the sheet's errors while the work goes on.
 * Find locates the folders to build, and Atlas turns a finished Sheet into JSON.
 */
#include "tools/sprites/SpriteSheets.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <set>

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace SpriteSheets {

namespace {

// Transparent pixels between pictures; the edge pixels are repeated into them so that
// filtering at a picture's edge never reads its neighbour.
constexpr int kPadding = 2;
// Bounds an SVG's width and height alike, before scaling; the message in Rasterise spells out the
// same number. Build lets the sheet itself grow to twice this width.
constexpr int kMaxWidth = 2048;

// A picture on its way into the sheet: ReadList fills in the name and border, Rasterise the size
// (in UI units) and the pixels. A size of 0 means it was never learned, which Build relies on when
// it picks the size of a checker.
struct Source {
    std::string name;
    glm::vec4 border{0.0f};
    Engine::Image pixels;
    glm::vec2 size{0.0f};
};

// The checker a broken picture becomes, at its own size when known.
Engine::Image Checker(glm::ivec2 size) {
    // At least one full 8-pixel square is drawn, however small the size asked for.
    size = glm::max(size, glm::ivec2(8));
    Engine::Image image(size.x, size.y);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const bool magenta = ((x / 8) + (y / 8)) % 2 == 0;
            image.Set(x, y, magenta ? glm::u8vec4(255, 0, 255, 255) : glm::u8vec4(0, 0, 0, 255));
        }
    }
    return image;
}

// An SVG drawn at `scale` pixels per unit; false with the reason when librsvg refuses it.
bool Rasterise(const std::filesystem::path& file, float scale, Source& out, std::string& error) {
    GError* failure = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &failure);
    if (handle == nullptr) {
        // The message belongs to the GError, so it is copied into the string before the error is
        // freed.
        error = failure != nullptr ? failure->message : "cannot be read";
        if (failure != nullptr) {
            g_error_free(failure);
        }
        return false;
    }
    double width = 0.0;
    double height = 0.0;
    // An SVG sized only in relative units, such as percentages, has no pixel size and is refused
    // here too.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || width <= 0.0 ||
        height <= 0.0 || width > kMaxWidth || height > kMaxWidth) {
        g_object_unref(handle);
        error = "needs a width and a height (in pixels, at most 2048)";
        return false;
    }
    // Set before drawing, so that a picture that fails later still gets a checker of its own size.
    out.size = {static_cast<float>(width), static_cast<float>(height)};
    // Rounded up so that no part of a pixel is cut off: 10.3 units at scale 2 give 21 pixels.
    const int w = std::max(1, static_cast<int>(std::ceil(width * static_cast<double>(scale))));
    const int h = std::max(1, static_cast<int>(std::ceil(height * static_cast<double>(scale))));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cairo = cairo_create(surface);
    const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(w), static_cast<double>(h)};
    const bool drawn = rsvg_handle_render_document(handle, cairo, &viewport, &failure) != 0;
    cairo_destroy(cairo);
    g_object_unref(handle);
    if (!drawn) {
        error = failure != nullptr ? failure->message : "cannot be drawn";
        if (failure != nullptr) {
            g_error_free(failure);
        }
        cairo_surface_destroy(surface);
        return false;
    }
    // Drawing still pending in cairo must reach memory before the pixels are read directly.
    cairo_surface_flush(surface);
    // Cairo keeps premultiplied 32-bit words (alpha in the top byte); images are straight RGBA.
    out.pixels = Engine::Image(w, h);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows may be longer than w pixels, so each is found by the stride in bytes rather than by the
    // width.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t word = row[x];
            const unsigned a = word >> 24;
            // Divides the alpha back out, rounding to nearest: a channel of 64 at alpha 128 gives
            // (64 * 255 + 64) / 128 = 128. Alpha 0 holds no colour to recover and would divide by
            // zero.
            auto straight = [a](unsigned channel) {
                return static_cast<std::uint8_t>(
                    a == 0 ? 0 : std::min(255u, (channel * 255 + a / 2) / a));
            };
            out.pixels.Set(x, y,
                           {straight((word >> 16) & 0xFF), straight((word >> 8) & 0xFF),
                            straight(word & 0xFF), static_cast<std::uint8_t>(a)});
        }
    }
    cairo_surface_destroy(surface);
    return true;
}

// The listed pictures in order, then the folder's other SVGs by name.
std::vector<Source> ReadList(const std::filesystem::path& folder, float& scale,
                             std::vector<std::string>& errors) {
    const std::filesystem::path listFile = folder / "Sheet.json";
    nlohmann::json list;
    std::ifstream in(listFile);
    // With exceptions off, a missing file or broken JSON gives a discarded value, which is not an
    // object and so meets the same error below. The empty object put in its place lets the
    // folder's SVGs still be collected, at scale 1.
    list = nlohmann::json::parse(in, nullptr, false);
    std::vector<Source> sources;
    if (!list.is_object()) {
        errors.push_back(listFile.string() + ": not a JSON object");
        list = nlohmann::json::object();
    }
    scale = 1.0f;
    if (list.contains("scale")) {
        const nlohmann::json& value = list["scale"];
        if (value.is_number() && value.get<float>() > 0.0f && value.get<float>() <= 8.0f) {
            scale = value.get<float>();
        } else {
            errors.push_back(listFile.string() + ": \"scale\" must be a number above 0, at most 8");
        }
    }
    std::set<std::string> listed;
    const nlohmann::json sprites = list.value("sprites", nlohmann::json::array());
    for (const nlohmann::json& entry : sprites.is_array() ? sprites : nlohmann::json::array()) {
        Source source;
        if (entry.is_string()) {
            source.name = entry.get<std::string>();
        } else if (entry.is_object() && entry.value("name", nlohmann::json()).is_string()) {
            source.name = entry["name"].get<std::string>();
            const nlohmann::json border = entry.value("border", nlohmann::json::array());
            if (border.is_array() && border.size() == 4 &&
                std::all_of(border.begin(), border.end(),
                            [](const nlohmann::json& v) { return v.is_number() && v >= 0; })) {
                source.border = {border[0].get<float>(), border[1].get<float>(),
                                 border[2].get<float>(), border[3].get<float>()};
            } else if (entry.contains("border")) {
                errors.push_back(listFile.string() + ": the border of '" + source.name +
                                 "' must be four numbers of 0 or more");
            }
        } else {
            errors.push_back(listFile.string() + ": a sprite is a name or {\"name\": ...}");
            continue;
        }
        // The insert comes last, so only names that pass the other two tests are recorded. When a
        // name comes twice the first entry stands, and the set later keeps listed files from being
        // added again as others.
        if (source.name.empty() || source.name.find('/') != std::string::npos ||
            !listed.insert(source.name).second) {
            errors.push_back(listFile.string() + ": sprite name '" + source.name +
                             "' is empty, holds a '/' or comes twice");
            continue;
        }
        sources.push_back(std::move(source));
    }
    std::vector<std::string> others;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".svg" && !listed.contains(entry.path().stem().string())) {
            others.push_back(entry.path().stem().string());
        }
    }
    // Directory order is unspecified; sorting keeps the sheet's order the same from run to run.
    std::sort(others.begin(), others.end());
    for (std::string& name : others) {
        sources.push_back({std::move(name), glm::vec4(0.0f), Engine::Image(), glm::vec2(0.0f)});
    }
    return sources;
}

// Copy a picture into the sheet at `at`, its edge pixels repeated into the padding.
void Blit(Engine::Image& sheet, const Engine::Image& picture, glm::ivec2 at) {
    // Runs past the picture on all sides and clamps the coordinates back to its nearest edge
    // pixel. A picture 10 pixels wide placed at x = 2 fills columns 0 to 13, with columns 0 and 1
    // repeating its first column.
    for (int y = -kPadding; y < picture.Height() + kPadding; ++y) {
        for (int x = -kPadding; x < picture.Width() + kPadding; ++x) {
            const int tx = at.x + x;
            const int ty = at.y + y;
            if (tx < 0 || ty < 0 || tx >= sheet.Width() || ty >= sheet.Height()) {
                continue;
            }
            sheet.Set(tx, ty,
                      picture.At(std::clamp(x, 0, picture.Width() - 1),
                                 std::clamp(y, 0, picture.Height() - 1)));
        }
    }
}

}  // namespace

Sheet Build(const std::filesystem::path& folder) {
    Sheet sheet;
    float scale = 1.0f;
    std::vector<Source> sources = ReadList(folder, scale, sheet.errors);
    for (Source& source : sources) {
        const std::filesystem::path file = folder / (source.name + ".svg");
        std::string error;
        std::error_code exists;
        // The error code overload reports a failed lookup as false instead of throwing, so it too
        // counts as missing.
        if (!std::filesystem::is_regular_file(file, exists)) {
            error = "missing";
        } else if (Rasterise(file, scale, source, error)) {
            continue;
        }
        sheet.errors.push_back(file.string() + ": " + error);
        // Still 0 when the file is missing, cannot be loaded or has no usable size; 64 units stand
        // in, which at scale 2 make a checker of 128 pixels.
        if (source.size == glm::vec2(0.0f)) {
            source.size = glm::vec2(64.0f);
        }
        source.pixels = Checker(glm::ivec2(source.size * scale));
        // The listed border was meant for the real picture, so the checker is stretched whole.
        source.border = glm::vec4(0.0f);
    }
    // Shelves, tallest pictures first; the order of the atlas stays the listed one.
    std::vector<std::size_t> order(sources.size());
    std::iota(order.begin(), order.end(), 0);
    // Only indices are sorted, so sources keeps the listed order. Being stable, the sort leaves
    // pictures of equal height in that order too, and the same input packs the same way.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return sources[a].pixels.Height() > sources[b].pixels.Height();
    });
    // Doubling from 256 and then raising to at least 1024 leaves a width of 1024, 2048 or 4096; a
    // picture 1100 pixels wide needs 1104 with its padding and so gets 2048.
    int width = 256;
    for (const Source& source : sources) {
        while (width < source.pixels.Width() + 2 * kPadding && width < 2 * kMaxWidth) {
            width *= 2;
        }
    }
    width = std::max(width, 1024);
    std::vector<glm::ivec2> places(sources.size());
    // The cursor marks where a picture's own pixels start, with its padding lying outside that
    // point; shelf is the height of the tallest picture in the current row.
    glm::ivec2 cursor(kPadding);
    int shelf = 0;
    for (std::size_t index : order) {
        const Engine::Image& pixels = sources[index].pixels;
        // In a sheet 1024 wide, pictures of 500 by 500 go to x = 2 and x = 506; a third at 1010
        // would pass the edge, so it starts a new shelf at x = 2, y = 2 + 500 + 4 = 506.
        if (cursor.x + pixels.Width() + kPadding > width) {
            cursor = {kPadding, cursor.y + shelf + 2 * kPadding};
            shelf = 0;
        }
        places[index] = cursor;
        // Twice the padding, because this picture and the next each fill their own strip between
        // them.
        cursor.x += pixels.Width() + 2 * kPadding;
        shelf = std::max(shelf, pixels.Height());
    }
    // Adds the bottom padding and rounds up to a multiple of 4: a single shelf 50 pixels high
    // needs 54 rows and gets 56.
    const int height = std::max(4, (cursor.y + shelf + kPadding + 3) / 4 * 4);
    sheet.image = Engine::Image(width, height);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        Blit(sheet.image, sources[i].pixels, places[i]);
        // The rectangle is in sheet pixels without the padding, while size and border stay in UI
        // units and do not change with the scale.
        sheet.sprites.push_back(
            {sources[i].name,
             {places[i].x, places[i].y, sources[i].pixels.Width(), sources[i].pixels.Height()},
             sources[i].size,
             sources[i].border});
    }
    return sheet;
}

nlohmann::json Atlas(const Sheet& sheet, const std::string& texture) {
    nlohmann::json sprites = nlohmann::json::array();
    for (const Placed& sprite : sheet.sprites) {
        // The JSON library reads a braced list of pairs that each begin with a string as an
        // object; the inner lists of numbers stay arrays.
        sprites.push_back(
            {{"name", sprite.name},
             {"rect", {sprite.rect.x, sprite.rect.y, sprite.rect.z, sprite.rect.w}},
             {"size", {sprite.size.x, sprite.size.y}},
             {"border", {sprite.border.x, sprite.border.y, sprite.border.z, sprite.border.w}}});
    }
    return {{"texture", texture},
            {"width", sheet.image.Width()},
            {"height", sheet.image.Height()},
            {"sprites", sprites}};
}

std::vector<std::filesystem::path> Find(const std::filesystem::path& content) {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    // A content folder that cannot be opened gives an end iterator at once, and so an empty list.
    for (auto it = std::filesystem::recursive_directory_iterator(content, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() == "Sheet.json") {
            // A Sheet.json directly in the content folder gives the path ".".
            folders.push_back(std::filesystem::relative(it->path().parent_path(), content));
        }
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

}  // namespace SpriteSheets
