#include "picture/heif_boxes.h"

#include "platform/core/error.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string_view>

namespace plexa {

namespace {

namespace heif_messages {
constexpr const char* box_past_parent = "A HEIF box runs past the box that holds it";
constexpr const char* box_too_small = "A HEIF box is smaller than its own header";
constexpr const char* field_past_box = "A HEIF box ends inside its own fields";
constexpr const char* group_not_two = "The stereo group names %s entities, not the two eyes";
constexpr const char* group_past_box = "The stereo group's entities run past its box";
constexpr const char* group_no_image = "The stereo group names item %s, which is no image";
constexpr const char* group_same_eye = "The stereo group names item %s for both eyes";
constexpr const char* no_meta = "The HEIF file holds no meta box";
constexpr const char* offset_too_far = "The HEIF file's data lies too far to be moved";
} // namespace heif_messages

// A box within a parent's payload.
struct box {
    std::string_view type;
    byte_span payload;
    std::size_t start = 0; // of its header, within the parent's payload
    std::size_t size = 0;  // header included
};

// Reads big-endian fields, refusing to read past its bytes.
class field_reader {
public:
    explicit field_reader(byte_span bytes) : bytes_(bytes) {}

    std::uint64_t read(std::size_t size) {
        if (size > bytes_.size() - at_) {
            throw error(heif_messages::field_past_box);
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value = value << 8 | bytes_[at_ + i];
        }
        at_ += size;
        return value;
    }
    std::uint32_t u32() { return static_cast<std::uint32_t>(read(4)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(read(2)); }
    std::uint8_t u8() { return static_cast<std::uint8_t>(read(1)); }
    void skip(std::size_t size) { read_span(size); }
    byte_span read_span(std::size_t size) {
        if (size > bytes_.size() - at_) {
            throw error(heif_messages::field_past_box);
        }
        const byte_span part = bytes_.subspan(at_, size);
        at_ += size;
        return part;
    }
    std::size_t position() const { return at_; }
    std::size_t left() const { return bytes_.size() - at_; }

private:
    byte_span bytes_;
    std::size_t at_ = 0;
};

std::string_view type_of(byte_span bytes, std::size_t at) {
    return {reinterpret_cast<const char*>(bytes.data() + at), 4};
}

// The boxes one after the other in `payload`; every size is checked against what holds it, and
// each box moves the walk forward by at least its header, so no walk can loop.
std::vector<box> child_boxes(byte_span payload) {
    std::vector<box> boxes;
    std::size_t at = 0;
    while (at < payload.size()) {
        const std::size_t room = payload.size() - at;
        if (room < 8) {
            throw error(heif_messages::box_past_parent);
        }
        field_reader header(payload.subspan(at, room));
        std::uint64_t size = header.u32();
        header.skip(4);
        std::size_t header_size = 8;
        if (size == 1) {
            size = header.read(8);
            header_size = 16;
        } else if (size == 0) {
            size = room;
        }
        if (size < header_size) {
            throw error(heif_messages::box_too_small);
        }
        if (size > room) {
            throw error(heif_messages::box_past_parent);
        }
        const auto whole = static_cast<std::size_t>(size);
        boxes.push_back({type_of(payload, at + 4),
                         payload.subspan(at + header_size, whole - header_size), at, whole});
        at += whole;
    }
    return boxes;
}

const box* find_box(const std::vector<box>& boxes, std::string_view type) {
    const auto found =
        std::find_if(boxes.begin(), boxes.end(), [type](const box& b) { return b.type == type; });
    return found == boxes.end() ? nullptr : &*found;
}

// A full box's payload after its version and flags.
struct full_box {
    std::uint8_t version;
    std::uint32_t flags;
    byte_span rest;
};
full_box open_full_box(byte_span payload) {
    field_reader fields(payload);
    const std::uint32_t word = fields.u32();
    return {static_cast<std::uint8_t>(word >> 24), word & 0xFFFFFF, payload.subspan(4)};
}

bool is_image_type(std::string_view type) {
    return type != "Exif" && type != "mime" && type != "uri ";
}

// The IDs of the image items that `iinf` lists; `largest` gets the largest ID of any item.
std::set<std::uint32_t> image_items(const box* iinf, std::uint32_t* largest = nullptr) {
    std::set<std::uint32_t> images;
    if (iinf == nullptr) {
        return images;
    }
    const full_box list = open_full_box(iinf->payload);
    field_reader count(list.rest);
    count.skip(list.version == 0 ? 2 : 4);
    for (const box& entry : child_boxes(list.rest.subspan(count.position()))) {
        if (entry.type != "infe") {
            continue;
        }
        const full_box info = open_full_box(entry.payload);
        if (info.version < 2) {
            continue; // older entries carry no item type
        }
        field_reader fields(info.rest);
        const std::uint32_t id = info.version == 2 ? fields.u16() : fields.u32();
        fields.skip(2);
        const byte_span type = fields.read_span(4);
        if (largest != nullptr) {
            *largest = std::max(*largest, id);
        }
        if (is_image_type(type_of(type, 0))) {
            images.insert(id);
        }
    }
    return images;
}

struct association {
    std::uint32_t item;
    std::uint16_t property; // 1-based index into ipco
};

struct item_associations {
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint16_t>>> entries; // with essential bit
};

item_associations read_ipma(const box& ipma) {
    const full_box whole = open_full_box(ipma.payload);
    item_associations read{whole.version, whole.flags, {}};
    field_reader fields(whole.rest);
    const std::uint32_t count = fields.u32();
    // Each entry takes at least three bytes: a count past that is damage, not a reason to
    // reserve room.
    if (count > fields.left() / 3) {
        throw error(heif_messages::field_past_box);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t item = whole.version < 1 ? fields.u16() : fields.u32();
        const std::uint8_t n = fields.u8();
        std::vector<std::uint16_t> properties;
        for (std::uint8_t j = 0; j < n; ++j) {
            if (whole.flags & 1) {
                properties.push_back(fields.u16());
            } else {
                const std::uint8_t small = fields.u8();
                properties.push_back(static_cast<std::uint16_t>((small & 0x80) << 8 | (small & 0x7F)));
            }
        }
        read.entries.emplace_back(item, std::move(properties));
    }
    return read;
}

std::optional<std::int32_t> disparity_of(const std::vector<box>& meta, std::uint32_t item) {
    const box* iprp = find_box(meta, "iprp");
    if (iprp == nullptr) {
        return std::nullopt;
    }
    const std::vector<box> parts = child_boxes(iprp->payload);
    const box* ipco = find_box(parts, "ipco");
    const box* ipma = find_box(parts, "ipma");
    if (ipco == nullptr || ipma == nullptr) {
        return std::nullopt;
    }
    const std::vector<box> properties = child_boxes(ipco->payload);
    for (const auto& [id, indices] : read_ipma(*ipma).entries) {
        if (id != item) {
            continue;
        }
        for (const std::uint16_t marked : indices) {
            const std::size_t index = marked & 0x7FFF;
            if (index == 0 || index > properties.size()) {
                continue;
            }
            const box& property = properties[index - 1];
            if (property.type == "uuid" && property.payload.size() == 20 &&
                std::equal(disparity_adjustment_uuid.begin(), disparity_adjustment_uuid.end(),
                           property.payload.begin())) {
                field_reader value(property.payload.subspan(16));
                return static_cast<std::int32_t>(value.u32());
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<heif_stereo_pair> find_heif_stereo_pair(byte_span meta_payload) {
    const std::vector<box> meta = child_boxes(open_full_box(meta_payload).rest);
    const box* grpl = find_box(meta, "grpl");
    if (grpl == nullptr) {
        return std::nullopt;
    }
    for (const box& group : child_boxes(grpl->payload)) {
        if (group.type != "ster") {
            continue;
        }
        field_reader fields(open_full_box(group.payload).rest);
        fields.skip(4); // the group's own ID
        const std::uint32_t count = fields.u32();
        if (count > fields.left() / 4) {
            throw error(heif_messages::group_past_box);
        }
        if (count != 2) {
            throw error(format_message(heif_messages::group_not_two, std::to_string(count)));
        }
        heif_stereo_pair pair;
        pair.left_id = fields.u32();
        pair.right_id = fields.u32();
        if (pair.left_id == pair.right_id) {
            throw error(format_message(heif_messages::group_same_eye, std::to_string(pair.left_id)));
        }
        const std::set<std::uint32_t> images = image_items(find_box(meta, "iinf"));
        for (const std::uint32_t id : {pair.left_id, pair.right_id}) {
            if (images.count(id) == 0) {
                throw error(format_message(heif_messages::group_no_image, std::to_string(id)));
            }
        }
        pair.disparity_adjustment = disparity_of(meta, pair.left_id);
        if (!pair.disparity_adjustment) {
            pair.disparity_adjustment = disparity_of(meta, pair.right_id);
        }
        return pair;
    }
    return std::nullopt;
}

std::optional<heif_box_range> find_heif_meta(byte_span file, std::uint64_t file_size) {
    std::uint64_t at = 0;
    while (at + 8 <= file_size) {
        if (at + 8 > file.size()) {
            return std::nullopt; // the next header lies beyond what we were given
        }
        field_reader header(file.subspan(static_cast<std::size_t>(at)));
        std::uint64_t size = header.u32();
        const std::string_view type = type_of(file, static_cast<std::size_t>(at) + 4);
        std::uint64_t header_size = 8;
        if (size == 1) {
            if (at + 16 > file.size()) {
                return std::nullopt;
            }
            size = header.read(8);
            header_size = 16;
        } else if (size == 0) {
            size = file_size - at;
        }
        if (size < header_size || size > file_size - at) {
            throw error(size < header_size ? heif_messages::box_too_small
                                           : heif_messages::box_past_parent);
        }
        if (type == "meta") {
            return heif_box_range{at + header_size, size - header_size};
        }
        at += size;
    }
    return std::nullopt;
}

bool starts_like_heif(byte_span bytes) {
    if (bytes.size() < 12 || type_of(bytes, 4) != "ftyp") {
        return false;
    }
    static constexpr std::string_view brands[] = {"heic", "heix", "heim", "heis", "mif1", "msf1",
                                                  "hevc", "hevx"};
    const std::string_view major = type_of(bytes, 8);
    return std::find(std::begin(brands), std::end(brands), major) != std::end(brands);
}

namespace {

void put(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t size) {
    for (std::size_t i = size; i-- > 0;) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void put_type(std::vector<std::uint8_t>& out, std::string_view type) {
    out.insert(out.end(), type.begin(), type.end());
}

std::vector<std::uint8_t> make_box(std::string_view type, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> out;
    put(out, payload.size() + 8, 4);
    put_type(out, type);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<std::uint8_t> full_payload(std::uint8_t version, std::uint32_t flags) {
    std::vector<std::uint8_t> out;
    put(out, std::uint32_t{version} << 24 | flags, 4);
    return out;
}

void append(std::vector<std::uint8_t>& out, byte_span bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Moves every offset of `iloc` that points at or past `from` by `delta`, in place.
void move_item_offsets(std::span<std::uint8_t> iloc, std::uint64_t from, std::uint64_t delta) {
    const full_box whole = open_full_box(iloc);
    field_reader fields(whole.rest);
    const std::uint8_t sizes = fields.u8();
    const std::uint8_t more = fields.u8();
    const std::size_t offset_size = sizes >> 4;
    const std::size_t length_size = sizes & 0xF;
    const std::size_t base_size = more >> 4;
    const std::size_t index_size = whole.version >= 1 ? (more & 0xF) : 0;
    const std::uint32_t count = whole.version < 2 ? fields.u16() : fields.u32();
    const std::size_t rest_start = 4;
    const auto patch = [&](std::size_t position, std::size_t size, std::uint64_t value) {
        const std::uint64_t moved = value + delta;
        if (size < 8 && moved >> (8 * size) != 0) {
            throw error(heif_messages::offset_too_far);
        }
        for (std::size_t i = 0; i < size; ++i) {
            iloc[rest_start + position + i] =
                static_cast<std::uint8_t>(moved >> (8 * (size - 1 - i)));
        }
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        fields.skip(whole.version < 2 ? 2 : 4);
        std::uint8_t method = 0;
        if (whole.version >= 1) {
            method = fields.u16() & 0xF;
        }
        fields.skip(2);
        const std::size_t base_at = fields.position();
        const std::uint64_t base = fields.read(base_size);
        const std::uint16_t extents = fields.u16();
        // Only data in the file itself moves (not data in `idat` or another item); where the
        // base offset lies past the old `meta` box, moving it moves every extent.
        const bool in_file = method == 0;
        const bool base_moves = in_file && base_size != 0 && base >= from;
        if (base_moves) {
            patch(base_at, base_size, base);
        }
        for (std::uint16_t e = 0; e < extents; ++e) {
            fields.skip(index_size);
            const std::size_t offset_at = fields.position();
            const std::uint64_t offset = fields.read(offset_size);
            fields.skip(length_size);
            if (in_file && !base_moves && offset_size != 0 && base + offset >= from) {
                patch(offset_at, offset_size, offset);
            }
        }
    }
}

std::vector<std::uint8_t> uuid_property(std::int32_t value) {
    std::vector<std::uint8_t> payload(disparity_adjustment_uuid.begin(),
                                      disparity_adjustment_uuid.end());
    put(payload, static_cast<std::uint32_t>(value), 4);
    return make_box("uuid", payload);
}

// Focal length and principal point as fractions of the picture's size, in 1/2^16.
std::vector<std::uint8_t> intrinsics_property(const camera_pose& pose) {
    constexpr int shift = 16;
    const auto fraction = [](double value) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value * (1 << shift))));
    };
    std::vector<std::uint8_t> payload = full_payload(0, shift << 8);
    put(payload, fraction(pose.focal_length_pixels / pose.width), 4);
    put(payload, fraction(0.5), 4);
    put(payload, fraction(0.5), 4);
    return make_box("cmin", payload);
}

// The eye's position (x, y, z in micrometres) and an unturned orientation.
std::vector<std::uint8_t> extrinsics_property(std::int32_t x) {
    std::vector<std::uint8_t> payload = full_payload(0, 0x1F);
    put(payload, static_cast<std::uint32_t>(x), 4);
    put(payload, 0, 4);
    put(payload, 0, 4);
    put(payload, 0, 4 * 3);
    return make_box("cmex", payload);
}

std::vector<std::uint8_t> stereo_group(std::uint32_t group_id, std::uint32_t left,
                                       std::uint32_t right) {
    std::vector<std::uint8_t> ster = full_payload(0, 0);
    put(ster, group_id, 4);
    put(ster, 2, 4);
    put(ster, left, 4);
    put(ster, right, 4);
    return make_box("grpl", make_box("ster", ster));
}

std::vector<std::uint8_t> write_ipma(const item_associations& table) {
    bool wide = (table.flags & 1) != 0;
    std::uint32_t largest_item = 0;
    for (const auto& [item, indices] : table.entries) {
        largest_item = std::max(largest_item, item);
        for (const std::uint16_t marked : indices) {
            wide = wide || (marked & 0x7FFF) > 0x7F;
        }
    }
    const std::uint8_t version = largest_item > 0xFFFF ? 1 : table.version;
    std::vector<std::uint8_t> payload = full_payload(version, wide ? 1 : 0);
    put(payload, table.entries.size(), 4);
    for (const auto& [item, indices] : table.entries) {
        put(payload, item, version < 1 ? 2 : 4);
        put(payload, indices.size(), 1);
        for (const std::uint16_t marked : indices) {
            if (wide) {
                put(payload, marked, 2);
            } else {
                put(payload, (marked & 0x8000) >> 8 | (marked & 0x7F), 1);
            }
        }
    }
    return make_box("ipma", payload);
}

} // namespace

std::vector<std::uint8_t> add_heif_stereo_boxes(byte_span file, std::uint32_t left_id,
                                                std::uint32_t right_id, const camera_pose& pose) {
    const std::vector<box> top = child_boxes(file);
    const box* meta = find_box(top, "meta");
    if (meta == nullptr) {
        throw error(heif_messages::no_meta);
    }
    const full_box meta_fields = open_full_box(meta->payload);
    const std::vector<box> children = child_boxes(meta_fields.rest);

    // The group's ID must name no item.
    std::uint32_t group_id = std::max(left_id, right_id);
    image_items(find_box(children, "iinf"), &group_id);
    std::vector<std::uint8_t> new_children;
    std::size_t iloc_at = 0;
    std::size_t iloc_size = 0;
    for (const box& child : children) {
        const byte_span bytes =
            meta_fields.rest.subspan(child.start, child.size);
        if (child.type == "grpl") {
            continue; // ours replaces any other
        }
        if (child.type == "iloc") {
            iloc_at = new_children.size() + (child.size - child.payload.size());
            iloc_size = child.payload.size();
        }
        if (child.type != "iprp") {
            append(new_children, bytes);
            continue;
        }
        std::vector<std::uint8_t> iprp;
        const std::vector<box> parts = child_boxes(child.payload);
        const box* ipco = find_box(parts, "ipco");
        const box* ipma = find_box(parts, "ipma");
        if (ipco == nullptr || ipma == nullptr) {
            throw error(heif_messages::field_past_box);
        }
        std::vector<std::uint8_t> properties(ipco->payload.begin(), ipco->payload.end());
        std::size_t next_index = child_boxes(ipco->payload).size() + 1;
        const auto add_property = [&](const std::vector<std::uint8_t>& property) {
            properties.insert(properties.end(), property.begin(), property.end());
            return static_cast<std::uint16_t>(next_index++);
        };
        const std::uint16_t disparity = add_property(uuid_property(pose.disparity_adjustment));
        const std::uint16_t intrinsics = add_property(intrinsics_property(pose));
        const std::uint16_t left_pose = add_property(extrinsics_property(0));
        const std::uint16_t right_pose = add_property(extrinsics_property(pose.baseline_micrometres));
        item_associations table = read_ipma(*ipma);
        for (auto& [item, indices] : table.entries) {
            if (item == left_id || item == right_id) {
                indices.push_back(disparity);
                indices.push_back(intrinsics);
                indices.push_back(item == left_id ? left_pose : right_pose);
            }
        }
        for (const box& part : parts) {
            if (part.type == "ipco") {
                append(iprp, make_box("ipco", properties));
            } else if (part.type == "ipma") {
                append(iprp, write_ipma(table));
            } else {
                append(iprp, child.payload.subspan(part.start, part.size));
            }
        }
        append(new_children, make_box("iprp", iprp));
    }
    const std::vector<std::uint8_t> group = stereo_group(group_id + 1, left_id, right_id);
    append(new_children, group);

    std::vector<std::uint8_t> meta_payload = full_payload(meta_fields.version, meta_fields.flags);
    const std::size_t meta_header = 4;
    append(meta_payload, new_children);
    const std::vector<std::uint8_t> new_meta = make_box("meta", meta_payload);
    const std::uint64_t old_end = meta->start + meta->size;
    const std::uint64_t delta = new_meta.size() - meta->size;

    std::vector<std::uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(meta->start));
    const std::size_t new_meta_at = out.size();
    append(out, new_meta);
    append(out, file.subspan(static_cast<std::size_t>(old_end)));
    if (iloc_size != 0) {
        move_item_offsets(std::span<std::uint8_t>(out).subspan(new_meta_at + 8 + meta_header + iloc_at,
                                                               iloc_size),
                          old_end, delta);
    }
    return out;
}

} // namespace plexa
