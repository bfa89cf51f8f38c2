#include "picture/heic_codec.h"

#include "picture/heif_boxes.h"
#include "platform/core/error.h"
#include "platform/core/parallel.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

namespace plexa {

namespace {

namespace heic_messages {
// Followed by libheif's own words.
constexpr const char* libheif_failed = "libheif: %s";
constexpr const char* not_stereo = "The HEIF file holds no stereo pair (no ster group)";
constexpr const char* too_large = "The HEIF image is larger than any picture the program holds";
} // namespace heic_messages

void check(heif_error result) {
    if (result.code != heif_error_Ok) {
        throw error(format_message(heic_messages::libheif_failed,
                                   result.message != nullptr ? result.message : "failed"));
    }
}

struct context_free {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct handle_free {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct image_free {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct encoder_free {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct options_free {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using context_ptr = std::unique_ptr<heif_context, context_free>;
using handle_ptr = std::unique_ptr<heif_image_handle, handle_free>;
using image_ptr = std::unique_ptr<heif_image, image_free>;

context_ptr open_context(byte_span file) {
    context_ptr context(heif_context_alloc());
    if (!context) {
        throw std::bad_alloc();
    }
    check(heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(),
                                                     nullptr));
    return context;
}

std::optional<heif_stereo_pair> stereo_pair_of(byte_span file) {
    const std::optional<heif_box_range> meta = find_heif_meta(file, file.size());
    if (!meta) {
        return std::nullopt;
    }
    return find_heif_stereo_pair(
        file.subspan(static_cast<std::size_t>(meta->offset), static_cast<std::size_t>(meta->size)));
}

void decode_item(heif_context* context, heif_item_id id, Bitmap& picture) {
    heif_image_handle* raw_handle = nullptr;
    check(heif_context_get_image_handle(context, id, &raw_handle));
    const handle_ptr handle(raw_handle);
    const std::int64_t pixels = std::int64_t{heif_image_handle_get_width(raw_handle)} *
                                heif_image_handle_get_height(raw_handle);
    if (pixels > Bitmap::max_pixels) {
        throw error(heic_messages::too_large);
    }
    heif_image* raw_image = nullptr;
    check(heif_decode_image(raw_handle, &raw_image, heif_colorspace_RGB,
                            heif_chroma_interleaved_RGB, nullptr));
    const image_ptr image(raw_image);
    const int width = heif_image_get_width(raw_image, heif_channel_interleaved);
    const int height = heif_image_get_height(raw_image, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(raw_image, heif_channel_interleaved, &stride);
    if (plane == nullptr || width <= 0 || height <= 0 ||
        std::int64_t{width} * height > Bitmap::max_pixels) {
        throw error(heic_messages::too_large);
    }
    picture.resize(width, height);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* from = plane + static_cast<std::ptrdiff_t>(row) * stride;
        std::uint8_t* to = picture.scan_line(row);
        for (int x = 0; x < width; ++x, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
}

heif_item_id primary_of(heif_context* context) {
    heif_item_id id = 0;
    check(heif_context_get_primary_image_ID(context, &id));
    return id;
}

image_ptr heif_image_of(const Bitmap& picture) {
    heif_image* raw = nullptr;
    check(heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB,
                            heif_chroma_interleaved_RGB, &raw));
    image_ptr image(raw);
    check(heif_image_add_plane(raw, heif_channel_interleaved, picture.width(), picture.height(),
                               8));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    for (int row = 0; row < picture.height(); ++row) {
        const std::uint8_t* from = picture.scan_line(row);
        std::uint8_t* to = plane + static_cast<std::ptrdiff_t>(row) * stride;
        for (int x = 0; x < picture.width(); ++x, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    return image;
}

struct encoded_file {
    context_ptr context;
    std::vector<heif_item_id> ids;
};

heif_error append_bytes(heif_context*, const void* data, size_t size, void* userdata) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(userdata);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

// The HEVC file of `pictures`, the first the primary image, with the items' IDs.
std::vector<std::uint8_t> encode_items(std::initializer_list<const Bitmap*> pictures, int quality,
                                       std::vector<heif_item_id>& ids) {
    context_ptr context(heif_context_alloc());
    if (!context) {
        throw std::bad_alloc();
    }
    heif_encoder* raw_encoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &raw_encoder));
    const std::unique_ptr<heif_encoder, encoder_free> encoder(raw_encoder);
    check(heif_encoder_set_lossy_quality(raw_encoder, quality));
    for (const Bitmap* picture : pictures) {
        const image_ptr image = heif_image_of(*picture);
        heif_image_handle* raw_handle = nullptr;
        check(heif_context_encode_image(context.get(), image.get(), raw_encoder, nullptr,
                                        &raw_handle));
        const handle_ptr handle(raw_handle);
    }
    // The first image encoded is the primary one; the others follow it in the list.
    const heif_item_id primary = primary_of(context.get());
    const int count = heif_context_get_number_of_top_level_images(context.get());
    std::vector<heif_item_id> listed(static_cast<std::size_t>(std::max(count, 0)));
    heif_context_get_list_of_top_level_image_IDs(context.get(), listed.data(), count);
    ids.push_back(primary);
    for (const heif_item_id id : listed) {
        if (id != primary) {
            ids.push_back(id);
        }
    }
    std::vector<std::uint8_t> bytes;
    heif_writer writer{1, append_bytes};
    check(heif_context_write(context.get(), &writer, &bytes));
    return bytes;
}

} // namespace

bool heic_is_stereo_pair(byte_span file) {
    return stereo_pair_of(file).has_value();
}

void decode_heic_view(byte_span file, stereo_view view, Bitmap& picture) {
    const std::optional<heif_stereo_pair> pair = stereo_pair_of(file);
    const context_ptr context = open_context(file);
    const heif_item_id id = !pair                         ? primary_of(context.get())
                            : view == stereo_view::left ? pair->left_id
                                                        : pair->right_id;
    decode_item(context.get(), id, picture);
}

heic_pair decode_heic_pair(byte_span file) {
    const std::optional<heif_stereo_pair> pair = stereo_pair_of(file);
    if (!pair) {
        throw error(heic_messages::not_stereo);
    }
    // Each eye in a context of its own, so that the two decode side by side: libheif does not
    // promise that one context decodes two images at once safely.
    heic_pair read;
    run_in_parallel(2, processor_count(), [&](std::size_t eye) {
        const context_ptr context = open_context(file);
        decode_item(context.get(), eye == 0 ? pair->left_id : pair->right_id,
                    eye == 0 ? read.views.left : read.views.right);
    });
    read.disparity_adjustment = pair->disparity_adjustment;
    return read;
}

std::vector<std::uint8_t> encode_heic(const Bitmap& picture, int quality) {
    std::vector<heif_item_id> ids;
    return encode_items({&picture}, quality, ids);
}

std::vector<std::uint8_t> encode_spatial_heic(const Bitmap& left, const Bitmap& right, int quality,
                                              const spatial_camera& camera) {
    std::vector<heif_item_id> ids;
    const std::vector<std::uint8_t> views = encode_items({&left, &right}, quality, ids);
    camera_pose pose;
    pose.width = left.width();
    pose.height = left.height();
    const double half_angle = camera.horizontal_fov_degrees / 2 * std::numbers::pi / 180;
    pose.focal_length_pixels = left.width() / 2.0 / std::tan(half_angle);
    pose.baseline_micrometres = static_cast<std::int32_t>(std::lround(camera.baseline_mm * 1000));
    pose.disparity_adjustment = camera.disparity_adjustment;
    return add_heif_stereo_boxes(views, ids[0], ids[1], pose);
}

} // namespace plexa
