#include "heic_test_support.h"

#include "test_support.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <cstdlib>
#include <memory>
#include <tuple>

namespace plexa::testing {


// ---------------------------------------------------------------------------------------------
// A box reader of the test's own, apart from the program's: every box with its path of types.

std::uint64_t big_endian(const bytes& data, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value = value << 8 | data.at(at + i);
    }
    return value;
}


namespace {

// Boxes whose payload is boxes, after `skip` bytes of their own fields.
const std::map<std::string, std::size_t> containers = {
    {"meta", 4}, {"iprp", 0}, {"ipco", 0}, {"grpl", 0}, {"iinf", 6}};

void dump(const bytes& data, std::size_t from, std::size_t to, const std::string& parent,
          std::vector<dumped_box>& out) {
    while (from + 8 <= to) {
        const std::uint64_t size = big_endian(data, from, 4);
        const std::string type(data.begin() + static_cast<std::ptrdiff_t>(from) + 4,
                               data.begin() + static_cast<std::ptrdiff_t>(from) + 8);
        ASSERT_GE(size, 8u) << type;
        ASSERT_LE(from + size, to) << type;
        const std::string path = parent.empty() ? type : parent + "/" + type;
        out.push_back({path, bytes(data.begin() + static_cast<std::ptrdiff_t>(from) + 8,
                                   data.begin() + static_cast<std::ptrdiff_t>(from + size))});
        if (const auto inner = containers.find(type); inner != containers.end()) {
            dump(data, from + 8 + inner->second, from + size, path, out);
        }
        from += size;
    }
}

} // namespace

std::vector<dumped_box> dump(const bytes& data) {
    std::vector<dumped_box> boxes;
    dump(data, 0, data.size(), "", boxes);
    return boxes;
}

const dumped_box* first(const std::vector<dumped_box>& boxes, const std::string& path) {
    for (const dumped_box& box : boxes) {
        if (box.path == path) {
            return &box;
        }
    }
    return nullptr;
}

// The properties (index 1 on) each item is associated with, from ipco and ipma.
std::map<std::uint32_t, std::vector<const dumped_box*>>
item_properties(const std::vector<dumped_box>& boxes) {
    std::vector<const dumped_box*> properties;
    for (const dumped_box& box : boxes) {
        if (box.path.rfind("meta/iprp/ipco/", 0) == 0) {
            properties.push_back(&box);
        }
    }
    const bytes& ipma = first(boxes, "meta/iprp/ipma")->payload;
    const bool wide = (ipma[3] & 1) != 0;
    const std::size_t id_size = ipma[0] < 1 ? 2 : 4;
    std::map<std::uint32_t, std::vector<const dumped_box*>> items;
    std::size_t at = 8;
    for (std::uint64_t entry = 0, n = big_endian(ipma, 4, 4); entry < n; ++entry) {
        const auto item = static_cast<std::uint32_t>(big_endian(ipma, at, id_size));
        at += id_size;
        const std::uint8_t count = ipma.at(at++);
        for (int i = 0; i < count; ++i) {
            const std::uint64_t index =
                wide ? big_endian(ipma, at, 2) & 0x7FFF : big_endian(ipma, at, 1) & 0x7F;
            at += wide ? 2 : 1;
            items[item].push_back(properties.at(index - 1));
        }
    }
    return items;
}

// ---------------------------------------------------------------------------------------------
// A writer of the test's own: libheif codes each view alone; the boxes around the two are put
// together here by hand, the `meta` box after the `mdat` box.

Bitmap ramp(int width, int height, int seed) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = picture.scan_line(y) + x * 3;
            pixel[0] = static_cast<std::uint8_t>(x * 2 + seed * 70);
            pixel[1] = static_cast<std::uint8_t>(y * 3 + seed * 20);
            pixel[2] = static_cast<std::uint8_t>(200 - x - y + seed * 40);
        }
    }
    return picture;
}

double mean_difference(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) {
        return 255;
    }
    double sum = 0;
    for (std::size_t i = 0; i < a.byte_count(); ++i) {
        sum += std::abs(int{a.data()[i]} - int{b.data()[i]});
    }
    return sum / static_cast<double>(a.byte_count());
}

namespace {

heif_error collect(heif_context*, const void* data, size_t size, void* out) {
    auto* target = static_cast<bytes*>(out);
    target->insert(target->end(), static_cast<const std::uint8_t*>(data),
                   static_cast<const std::uint8_t*>(data) + size);
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

// A one-image HEIC file of `picture`, as libheif writes it.
bytes libheif_file(const Bitmap& picture) {
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                   heif_context_free);
    heif_encoder* encoder = nullptr;
    EXPECT_EQ(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder)
                  .code,
              heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB,
                      heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, picture.width(), picture.height(), 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint8_t* from = picture.scan_line(y) + x * 3;
            std::uint8_t* to = plane + y * stride + x * 3;
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    // One coded item of exactly the picture's size, with no grid around it, for the hand-made
    // file to take as it is.
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->macOS_compatibility_workaround = 0;
    EXPECT_EQ(heif_context_encode_image(context.get(), image, encoder, options, nullptr).code,
              heif_error_Ok);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    bytes file;
    heif_writer writer{1, collect};
    EXPECT_EQ(heif_context_write(context.get(), &writer, &file).code, heif_error_Ok);
    return file;
}


namespace {

bytes whole_box(const std::string& type, const bytes& payload) {
    bytes box;
    const std::uint64_t size = payload.size() + 8;
    for (int shift = 24; shift >= 0; shift -= 8) {
        box.push_back(static_cast<std::uint8_t>(size >> shift));
    }
    box.insert(box.end(), type.begin(), type.end());
    box.insert(box.end(), payload.begin(), payload.end());
    return box;
}

void put(bytes& out, std::uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

} // namespace

} // namespace

coded_view code_view(const Bitmap& picture) {
    const bytes file = libheif_file(picture);
    const std::vector<dumped_box> boxes = dump(file);
    coded_view view;
    view.hvcc_box = whole_box("hvcC", first(boxes, "meta/iprp/ipco/hvcC")->payload);
    view.ispe_box = whole_box("ispe", first(boxes, "meta/iprp/ipco/ispe")->payload);
    // One item with one extent; iloc's fields as its version and sizes say.
    const bytes& iloc = first(boxes, "meta/iloc")->payload;
    const std::size_t offset_size = iloc[4] >> 4;
    const std::size_t length_size = iloc[4] & 0xF;
    const std::size_t base_size = iloc[5] >> 4;
    const int version = iloc[0];
    std::size_t at = 6 + (version < 2 ? 2 : 4) + (version < 2 ? 2 : 4) + (version >= 1 ? 2 : 0) + 2;
    const std::uint64_t base = big_endian(iloc, at, base_size);
    at += base_size + 2;
    at += version >= 1 ? (iloc[5] & 0xF) : 0;
    const std::uint64_t offset = big_endian(iloc, at, offset_size);
    const std::uint64_t length = big_endian(iloc, at + offset_size, length_size);
    view.data.assign(file.begin() + static_cast<std::ptrdiff_t>(base + offset),
                     file.begin() + static_cast<std::ptrdiff_t>(base + offset + length));
    return view;
}


bytes ster_payload(std::uint32_t count, const std::vector<std::uint32_t>& entities) {
    bytes ster;
    put(ster, 100, 4);
    put(ster, count, 4);
    for (const std::uint32_t id : entities) {
        put(ster, id, 4);
    }
    return ster;
}

bytes hand_made_file(const coded_view& left, const coded_view& right, const group_shape& shape,
                     const std::function<void(bytes& grpl)>& damage) {
    bytes file;
    bytes ftyp;
    for (const char* brand : {"heic", "\0\0\0\0", "mif1", "heic"}) {
        ftyp.insert(ftyp.end(), brand, brand + 4);
    }
    const bytes ftyp_box = whole_box("ftyp", ftyp);
    // The Exif item's data: no offset to its header, then an empty big-endian TIFF header.
    const bytes exif = {0, 0, 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8};
    bytes mdat = left.data;
    mdat.insert(mdat.end(), right.data.begin(), right.data.end());
    mdat.insert(mdat.end(), exif.begin(), exif.end());
    const bytes mdat_box = whole_box("mdat", mdat);
    // The meta box's size does not hang on the offsets it holds: it is made once to be measured
    // when it comes first.
    const auto make_meta = [&](std::uint64_t data_start) {
    const std::uint64_t left_at = data_start;
    const std::uint64_t right_at = left_at + left.data.size();
    const std::uint64_t exif_at = right_at + right.data.size();

    bytes hdlr(4, 0);
    put(hdlr, 0, 4);
    hdlr.insert(hdlr.end(), {'p', 'i', 'c', 't'});
    put(hdlr, 0, 12);
    hdlr.push_back(0);
    bytes pitm(4, 0);
    put(pitm, shape.primary, 2);
    bytes iinf(4, 0);
    put(iinf, 3, 2);
    for (const auto& [id, type] : {std::pair{1, "hvc1"}, {2, "hvc1"}, {3, "Exif"}}) {
        bytes infe = {2, 0, 0, 0};
        put(infe, static_cast<std::uint64_t>(id), 2);
        put(infe, 0, 2);
        infe.insert(infe.end(), type, type + 4);
        infe.push_back(0);
        const bytes box = whole_box("infe", infe);
        iinf.insert(iinf.end(), box.begin(), box.end());
    }
    bytes iloc = {0, 0, 0, 0, 0x44, static_cast<std::uint8_t>(shape.base_offsets ? 0x40 : 0x00)};
    put(iloc, 3, 2);
    for (const auto& [id, at, size] :
         {std::tuple{1, left_at, left.data.size()}, {2, right_at, right.data.size()},
          {3, exif_at, exif.size()}}) {
        put(iloc, static_cast<std::uint64_t>(id), 2);
        put(iloc, 0, 2);
        if (shape.base_offsets) {
            put(iloc, 0, 4);
        }
        put(iloc, 1, 2);
        put(iloc, at, 4);
        put(iloc, size, 4);
    }
    bytes ipco;
    for (const bytes* box : {&left.hvcc_box, &left.ispe_box, &right.hvcc_box, &right.ispe_box}) {
        ipco.insert(ipco.end(), box->begin(), box->end());
    }
    bytes ipma = {0, 0, 0, 0};
    put(ipma, 2, 4);
    put(ipma, 1, 2);
    ipma.push_back(shape.disparity ? 3 : 2);
    ipma.insert(ipma.end(), {0x81, 0x02});
    if (shape.disparity) {
        const std::uint8_t uuid[16] = {0xde, 0x22, 0x50, 0x85, 0x36, 0xcb, 0x43, 0x65,
                                       0x87, 0x43, 0x2f, 0x87, 0x05, 0xe7, 0xc7, 0x8a};
        bytes property(uuid, uuid + 16);
        put(property, static_cast<std::uint32_t>(*shape.disparity), 4);
        const bytes box = whole_box("uuid", property);
        ipco.insert(ipco.end(), box.begin(), box.end());
        ipma.push_back(0x05);
    }
    put(ipma, 2, 2);
    ipma.push_back(2);
    ipma.insert(ipma.end(), {0x83, 0x04});
    bytes iprp = whole_box("ipco", ipco);
    const bytes ipma_box = whole_box("ipma", ipma);
    iprp.insert(iprp.end(), ipma_box.begin(), ipma_box.end());

    bytes meta(4, 0);
    for (const bytes& box : {whole_box("hdlr", hdlr), whole_box("pitm", pitm),
                             whole_box("iinf", iinf), whole_box("iloc", iloc),
                             whole_box("iprp", iprp)}) {
        meta.insert(meta.end(), box.begin(), box.end());
    }
    if (shape.present) {
        bytes ster = {0, 0, 0, 0};
        ster.insert(ster.end(), shape.ster.begin(), shape.ster.end());
        bytes grpl = whole_box("grpl", whole_box("ster", ster));
        if (damage) {
            damage(grpl);
        }
        meta.insert(meta.end(), grpl.begin(), grpl.end());
    }
    return whole_box("meta", meta);
    };
    file = ftyp_box;
    if (shape.meta_first) {
        const bytes meta_box =
            make_meta(ftyp_box.size() + make_meta(0).size() + 8);
        file.insert(file.end(), meta_box.begin(), meta_box.end());
        file.insert(file.end(), mdat_box.begin(), mdat_box.end());
    } else {
        const bytes meta_box = make_meta(ftyp_box.size() + 8);
        file.insert(file.end(), mdat_box.begin(), mdat_box.end());
        file.insert(file.end(), meta_box.begin(), meta_box.end());
    }
    return file;
}

void write_file(const std::string& path, const bytes& data) {
    testing::write_whole_file(path, std::string(data.begin(), data.end()));
}

void write_hand_made_pair(const std::string& path, const Bitmap& left, const Bitmap& right,
                          std::optional<std::int32_t> disparity) {
    group_shape shape;
    shape.ster = ster_payload(2, {1, 2});
    shape.disparity = disparity;
    write_file(path, hand_made_file(code_view(left), code_view(right), shape));
}

} // namespace plexa::testing
