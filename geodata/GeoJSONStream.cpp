// The GeoJSON reader proper: records are made while the document is parsed,
// so a file of millions of positions never stands whole in memory as a tree.
//
// It reads as the tree reader kept beside the tests (tests/support) does,
// members in any order: the colour and label of a feature or geometry
// may follow its coordinates, so records start without them and get them
// when the object closes. A geometry whose "type" follows its coordinates
// (or a root whose "type" follows its content) keeps that member as a tree
// and reads it when the object closes.
#include "PlotbookGeoJSON.h"

#include "Plotbook.h"

#include "CNumbers.h"

#include <wx/log.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const RootFunc = "Plotbook::LoadGeoJSON";
const char* const FeatureFunc = "Plotbook::LoadFeature";
const char* const GeometryFunc = "Plotbook::LoadGeometry";
const char* const CoordinatesFunc = "Plotbook::LoadCoordinates";

// One reading error, told apart from none by func: while that is null the value counts as no
// failure, so a stored failure must carry a function name even if its text is empty.
struct Failure {
    const char* func = nullptr;
    wxString text;
    explicit operator bool() const { return func != nullptr; }
};

enum class Kind { Root, Feature, Geometry, Properties, Features, Geometries, Coordinates };

// What a root object turns out to be, from its "type".
enum class Role { Unknown, Collection, Feature, Geometry, Invalid };

// The member whose value comes next.
enum class Member { None, Summary, Properties, PropertyValue, Content, Deferred };

// State of one open container. The stack mirrors the nesting being read: in a FeatureCollection
// the root, Features, a Feature, its Geometry and then Coordinates levels, so a frame finds its
// parent at a fixed index below it. Containers that are captured or skipped, and single positions,
// get no frame.
struct Frame {
    explicit Frame(Kind kind) : kind(kind) {}
    Kind kind;

    // Root, feature and geometry objects.
    Role role = Role::Unknown;          // the root's; features and geometries have theirs by kind
    int typeIndex = -1;                 // geometry type (0..6), -1 unknown or invalid
    bool hasType = false;
    wxString typeText;
    bool typeConflict = false;          // "type" changed after content was read under it
    bool contentSeen = false;           // content read or passed over under the current type
    Member member = Member::None;
    std::string key;
    JSONValue summary = JSONValue::object();  // type, name, title, description, properties
    bool present = false;               // the content member ("features", "geometry", ...)
    bool notArray = false;
    bool isNull = false;
    Failure depthFailure;
    Failure failure;                    // first failure within the content
    std::vector<std::pair<std::string, JSONValue>> deferred;
    int depth = 0;                      // collection nesting of a geometry
    bool startedEmpty = false;          // the list was empty when the object opened
    // The object's first record does not exist when it opens, so the one before it is held and
    // RangeBegin steps past it. This needs iterators that stay valid while records are appended.
    Plotbook::iterator mark;            // else its last record then
    // A geometry with coordinates adds at most one, its first position; a geometry collection or
    // feature gathers those left unlabelled by what it holds. BeginContent clears them along with
    // the records they point to.
    std::vector<Plotbook::iterator> slots;  // records waiting for a label

    // Arrays of coordinates.
    int level = 0;                      // geometry index this level is read as
    size_t count = 0;
    // Set on the outermost level and then handed down through first elements only, so of
    // coordinates nested three levels deep just the very first position can take the label.
    bool labelAlive = false;            // element 0 may carry the label
};

// Turns parser events into records of list. An event goes to the first of these that applies:
// skipping, capturing into a tree, filling a position, or the top frame. Records are appended
// without colour or label as positions end; closing objects then paint and label their own range
// from the inside out, so inner colours and labels win over outer ones. The handlers keep going
// after an invalid value, as a repeated member may still replace the failed one.
class GeoJSONEvents : public JSONEvents {
public:
    GeoJSONEvents(Plotbook& list, PackedColour defaultColour)
        : list(list), defaultColour(defaultColour)
    {
        // Room for common nesting only; a deeper stack reallocates, so a Frame reference must not
        // be used after a push.
        frames.reserve(16);
    }

    // The first failure of the document; false when it read as GeoJSON.
    const Failure& Result() const { return result; }

    bool null() override { return Scalar(JSONValue()); }
    bool boolean(bool val) override { return Scalar(val); }
    bool number_integer(number_integer_t val) override { return Scalar(val); }
    bool number_unsigned(number_unsigned_t val) override { return Scalar(val); }
    bool number_float(number_float_t val, const string_t&) override { return Scalar(val); }
    bool string(string_t& val) override { return Scalar(std::move(val)); }
    bool binary(binary_t& val) override { return Scalar(JSONValue::binary(std::move(val))); }
    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& val) override;
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

private:
    bool Scalar(JSONValue&& value);
    bool Open(bool object);
    bool Close();

    // Values by the frame they belong to.
    void MemberValue(JSONValue* scalar, bool object);
    // Here and in its neighbours, scalar is null when the value is a container that has just
    // opened; object then tells an object from an array.
    void ContentValue(size_t i, JSONValue* scalar, bool object);
    void ElementValue(JSONValue* scalar, bool object);
    void CoordinateElement(JSONValue* scalar, bool object);

    void Capture(JSONValue& target, Member purpose, JSONValue* scalar, bool object);
    void CaptureDone();
    void SetType(size_t i);
    void StartPosition(MapPointType type, bool label);
    void EndPosition();
    void ChildEnded(bool nonEmpty);

    void PushObject(Kind kind);
    void BeginContent(size_t i);
    void Fail(Failure& slot, const char* func, const wxString& text);
    void AbandonArray(int open);
    void AbandonCoordinates(const char* func, const wxString& text, int open);
    size_t OwnerGeometry() const;
    size_t Collector(size_t i) const;
    Plotbook::iterator RangeBegin(const Frame& f);
    void Paint(size_t i, PackedColour colour);
    void Label(size_t i, const wxString& label);

    void Replay(size_t i, const char* key);
    Failure FinishRoot();
    Failure FinishFeature(size_t i, bool root);
    Failure FinishGeometry(size_t i, bool root);
    void CloseFrame();

    Plotbook& list;
    const PackedColour defaultColour;
    std::vector<Frame> frames;
    Failure result;
    // Counted up by each opening and down by each closing, so reading resumes right after the
    // container that set it. Set to 1 at the first bracket of [1, {"a": [2]}], it rises to 3 and
    // is back at 0 at the last bracket.
    int skip = 0;                // open containers whose content is passed over

    bool capturing = false;
    JSONTreeBuilder builder;
    Member capturePurpose = Member::None;
    size_t captureFrame = 0;

    bool inPosition = false;
    JSONValue position = JSONValue::array();
    MapPointType positionType = POINT_LINE;
    bool positionLabel = false;
};

// ---- Dispatch ----

bool GeoJSONEvents::Scalar(JSONValue&& value)
{
    if (skip)
        return true;
    // Must be asked before inPosition: a container inside a position is captured while inPosition
    // stays set, and its values would otherwise land in the position itself.
    if (capturing) {
        builder.Value(std::move(value));
        if (builder.Done())
            CaptureDone();
        return true;
    }
    if (inPosition) {
        position.push_back(std::move(value));
        return true;
    }
    if (frames.empty()) {
        // The parser ends a document at a NUL byte, so a comment cut by one
        // can leave a bare value for the root.
        result = {RootFunc, "Invalid JSON file."};
        return true;
    }
    const Kind kind = frames.back().kind;
    if (kind == Kind::Features || kind == Kind::Geometries)
        ElementValue(&value, false);
    else if (kind == Kind::Coordinates)
        CoordinateElement(&value, false);
    else
        MemberValue(&value, false);
    return true;
}

bool GeoJSONEvents::Open(bool object)
{
    if (skip) {
        ++skip;
        return true;
    }
    if (capturing) {
        if (object)
            builder.StartObject();
        else
            builder.StartArray();
        return true;
    }
    if (inPosition) {
        // Anything but numbers in a position is kept for the message.
        position.push_back(JSONValue());
        Capture(position.back(), Member::None, nullptr, object);
        return true;
    }
    if (frames.empty()) {
        if (object) {
            PushObject(Kind::Root);
        } else {
            result = {RootFunc, "Invalid JSON file."};
            skip = 1;
        }
        return true;
    }
    const Kind kind = frames.back().kind;
    if (kind == Kind::Features || kind == Kind::Geometries)
        ElementValue(nullptr, object);
    else if (kind == Kind::Coordinates)
        CoordinateElement(nullptr, object);
    else
        MemberValue(nullptr, object);
    return true;
}

bool GeoJSONEvents::Close()
{
    if (skip) {
        --skip;
        return true;
    }
    if (capturing) {
        builder.EndContainer();
        if (builder.Done())
            CaptureDone();
        return true;
    }
    if (inPosition) {
        inPosition = false;
        EndPosition();
        return true;
    }
    CloseFrame();
    return true;
}

bool GeoJSONEvents::key(string_t& val)
{
    if (skip)
        return true;
    if (capturing) {
        builder.Key(val);
        return true;
    }
    Frame& f = frames.back();
    f.key = val;
    f.member = Member::None;
    if (f.kind == Kind::Properties) {
        if (val == "stroke" || val == "color" || val == "name" || val == "title" ||
            val == "description")
            f.member = Member::PropertyValue;
        return true;
    }
    if (val == "type" || val == "name" || val == "title" || val == "description") {
        f.member = Member::Summary;
        return true;
    }
    if (val == "properties") {
        f.member = Member::Properties;
        return true;
    }
    const bool features = val == "features", geometry = val == "geometry";
    const bool coordinates = val == "coordinates", geometries = val == "geometries";
    if (!(features || geometry || coordinates || geometries))
        return true;
    Kind acts = f.kind;
    if (f.kind == Kind::Root) {
        // Without a type the root could still be a collection, a feature or a geometry, so a
        // content member is kept whichever it is.
        if (f.role == Role::Unknown) {
            f.member = Member::Deferred;
            return true;
        }
        if (f.role == Role::Invalid) {
            f.contentSeen = true;
            return true;
        }
        acts = f.role == Role::Feature ? Kind::Feature : f.role == Role::Geometry ? Kind::Geometry : Kind::Root;
    }
    bool wanted = false;
    if (acts == Kind::Root) {
        wanted = features;
    } else if (acts == Kind::Feature) {
        wanted = geometry;
    } else if (acts == Kind::Geometry) {
        // Only a geometry waits for its type here, since that decides how deep the arrays nest; a
        // feature's "geometry" is read the same way whatever follows, so it is taken at once.
        if (!f.hasType && (coordinates || geometries)) {
            f.member = Member::Deferred;
            return true;
        }
        // A GeometryCollection takes only "geometries" and the other geometry types only
        // "coordinates"; under an invalid type neither is wanted and the value is passed over.
        wanted = f.typeIndex == 6 ? geometries : f.typeIndex >= 0 && coordinates;
    }
    if (acts != Kind::Feature)
        f.contentSeen = true;
    if (wanted)
        f.member = Member::Content;
    return true;
}

// ---- Members of objects ----

void GeoJSONEvents::MemberValue(JSONValue* scalar, bool object)
{
    const size_t i = frames.size() - 1;
    Frame& f = frames[i];
    const Member member = f.member;
    f.member = Member::None;
    switch (member) {
    case Member::Summary:
        Capture(f.summary[f.key], Member::Summary, scalar, object);
        return;
    case Member::PropertyValue:
        Capture(frames[i - 1].summary["properties"][f.key], Member::PropertyValue, scalar, object);
        return;
    case Member::Properties:
        // Only an object gives colours and labels; anything else counts as none.
        if (object) {
            f.summary["properties"] = JSONValue::object();
            frames.emplace_back(Kind::Properties);
        } else {
            f.summary["properties"] = JSONValue();
            if (!scalar)
                skip = 1;
        }
        return;
    case Member::Deferred:
        f.deferred.emplace_back(f.key, JSONValue());
        Capture(f.deferred.back().second, Member::Deferred, scalar, object);
        return;
    case Member::Content:
        ContentValue(i, scalar, object);
        return;
    default:
        if (!scalar)
            skip = 1;
    }
}

// The member that holds the records of frame i: "features" of a collection,
// "geometry" of a feature, "coordinates" or "geometries" of a geometry.
void GeoJSONEvents::ContentValue(size_t i, JSONValue* scalar, bool object)
{
    // Done before the value is looked at, so a repeated member replaces the earlier one even when
    // the later is of the wrong kind.
    BeginContent(i);
    Frame& f = frames[i];
    const bool array = !scalar && !object;
    const bool isFeature = f.kind == Kind::Feature || f.role == Role::Feature;
    const bool isGeometry = f.kind == Kind::Geometry || f.role == Role::Geometry;
    if (isFeature) {
        if (scalar && scalar->is_null()) {
            f.isNull = true;
        } else if (object) {
            PushObject(Kind::Geometry);
        } else {
            Fail(f.failure, GeometryFunc, "Invalid JSON file.");
            if (array)
                skip = 1;
        }
        return;
    }
    if (!array) {
        f.notArray = true;
        if (object)
            skip = 1;
        return;
    }
    if (!isGeometry) {
        frames.emplace_back(Kind::Features);
    } else if (f.typeIndex == 6) {
        frames.emplace_back(Kind::Geometries);
    } else if (f.typeIndex == 0) {
        // A Point has no level above its position: the array just opened is the position.
        StartPosition(POINT_MARKED, true);
    } else {
        const int level = f.typeIndex;
        Frame& c = frames.emplace_back(Kind::Coordinates);
        c.level = level;
        c.labelAlive = true;
    }
}

// Builds the coming value as a tree in target, which must stay where it is until the builder is
// done. It does, since events go to the builder alone meanwhile and no frame, deferred member or
// position element is added. A scalar is done at once, a container when its last closing arrives.
void GeoJSONEvents::Capture(JSONValue& target, Member purpose, JSONValue* scalar, bool object)
{
    capturing = true;
    capturePurpose = purpose;
    captureFrame = frames.size() - 1;
    builder.Start(target);
    if (scalar)
        builder.Value(std::move(*scalar));
    else if (object)
        builder.StartObject();
    else
        builder.StartArray();
    if (builder.Done())
        CaptureDone();
}

void GeoJSONEvents::CaptureDone()
{
    capturing = false;
    // The type takes effect as soon as it is read, because it decides whether later members are
    // streamed, deferred or passed over. The frame's key is still "type", since keys within a
    // captured value go to the builder.
    if (capturePurpose == Member::Summary && frames[captureFrame].key == "type")
        SetType(captureFrame);
}

void GeoJSONEvents::SetType(size_t i)
{
    Frame& f = frames[i];
    wxString text;
    GetJSONStringMember(f.summary, "type", text);
    // The content was read by the rules of the old type, so a different one afterwards cannot be
    // honoured; the same type given again is no conflict.
    if (f.hasType && f.contentSeen && text != f.typeText)
        f.typeConflict = true;
    f.hasType = true;
    f.typeText = text;
    f.contentSeen = false;
    // Indices 0 to 6 are the geometry types, 7 a Feature and 8 a FeatureCollection; typeIndex
    // keeps only the first group.
    const int index = Plotbook::GeoJSONTypeIndex(text);
    if (f.kind == Kind::Root) {
        f.role = index == 8 ? Role::Collection : index == 7 ? Role::Feature
                 : index >= 0 ? Role::Geometry : Role::Invalid;
    }
    f.typeIndex = index >= 0 && index <= 6 ? index : -1;
}

// ---- Arrays of features, geometries and coordinates ----

void GeoJSONEvents::ElementValue(JSONValue* scalar, bool object)
{
    const size_t i = frames.size() - 1;
    // Containers still open once the frame is gone: the array itself, and the element too unless
    // it is a scalar. For [5, ...] that is 1, for [[...]] it is 2.
    const int open = scalar ? 1 : 2;
    if (frames[i].kind == Kind::Features) {
        if (object) {
            PushObject(Kind::Feature);
        } else {
            Fail(frames[i - 1].failure, FeatureFunc, "Invalid JSON file.");
            AbandonArray(open);
        }
        return;
    }
    Frame& collection = frames[i - 1];
    // Asked for each element, so an empty collection at the limit still passes. It bounds the
    // frame stack and the recursion through Replay for nested geometries whose type comes last.
    if (collection.depth >= GEOJSON_MAX_COLLECTION_DEPTH) {
        Fail(collection.depthFailure, GeometryFunc,
             wxString::FromUTF8(cnum::Format("Invalid GeoJSON file: GeometryCollection nested more "
                                             "than %d levels deep.",
                                             GEOJSON_MAX_COLLECTION_DEPTH)));
        AbandonArray(open);
        return;
    }
    if (object) {
        // Read before the push, which may move the frames and leave collection dangling.
        const int depth = collection.depth + 1;
        PushObject(Kind::Geometry);
        frames.back().depth = depth;
    } else {
        Fail(collection.failure, GeometryFunc, "Invalid JSON file.");
        AbandonArray(open);
    }
}

void GeoJSONEvents::CoordinateElement(JSONValue* scalar, bool object)
{
    Frame& c = frames.back();
    // The element counts even if it turns out empty, so a later one does not inherit the label:
    // with [[], [1, 2]] no record takes it.
    const bool label = c.labelAlive && c.count == 0;
    ++c.count;
    if (scalar || object) {
        const char* text = c.level == 1   ? "Invalid GeoJSON file: invalid MultiPoint coordinates format."
                           : c.level == 2 ? "Invalid GeoJSON file: invalid LineString coordinates format."
                                          : "Invalid GeoJSON file: invalid MultiLineString coordinates format.";
        AbandonCoordinates(CoordinatesFunc, text, object ? 1 : 0);
        return;
    }
    if (c.level <= 2) {
        StartPosition(c.level == 1 ? POINT_MARKED : POINT_LINE, label);
        return;
    }
    // Level 5 is a list of level 4 lists, while levels 3 and 4 are lists of lines, read as level
    // 2. Coordinates of level 5 thus go through frames 5, 4 and 2 before positions begin.
    const int level = c.level == 5 ? 4 : 2;
    Frame& sub = frames.emplace_back(Kind::Coordinates);
    sub.level = level;
    sub.labelAlive = label;
}

void GeoJSONEvents::StartPosition(MapPointType type, bool label)
{
    inPosition = true;
    // Leaves an empty array, not null, so the one value can be reused from position to position.
    position.clear();
    positionType = type;
    positionLabel = label;
}

void GeoJSONEvents::EndPosition()
{
    // An empty array is no error: it adds no record and no break.
    if (position.empty()) {
        ChildEnded(false);
        return;
    }
    if (position.size() < 2 || !position[0].is_number() || !position[1].is_number()) {
        AbandonCoordinates(CoordinatesFunc, "Invalid GeoJSON file: invalid Point coordinates format.", 0);
        return;
    }
    const double lon = position[0].get<double>();
    const double lat = position[1].get<double>();
    // The same bounds as the native reader.
    if (!(std::fabs(lat) <= 90 && std::fabs(lon) <= 360)) {
        AbandonCoordinates(CoordinatesFunc,
                           "Invalid GeoJSON file: Latitude or Longitude value out of range.\n" +
                               wxString::FromUTF8(position.dump()),
                           0);
        return;
    }
    double alt = NO_ALTITUDE;
    if (position.size() >= 3 && position[2].is_number())
        alt = position[2].get<double>();
    // The colour comes when the geometry and its feature close.
    list.emplace_back(lat, lon, alt, positionType, wxString(), PackedColour());
    if (positionLabel)
        frames[OwnerGeometry()].slots.push_back(std::prev(list.end()));
    ChildEnded(true);
}

// A position or a level of coordinates ended; nonEmpty: it had elements.
void GeoJSONEvents::ChildEnded(bool nonEmpty)
{
    const Frame& parent = frames.back();
    if (parent.kind != Kind::Coordinates) {
        // The coordinates of a Point.
        if (nonEmpty)
            list.AddBreak();
        return;
    }
    // Positions within a line stay joined, while the other levels break after each element that is
    // not empty. The line's own break is made by CloseFrame.
    if (nonEmpty && parent.level != 2)
        list.AddBreak();
}

// ---- Frames ----

void GeoJSONEvents::PushObject(Kind kind)
{
    Frame& f = frames.emplace_back(kind);
    f.startedEmpty = list.empty();
    if (!f.startedEmpty)
        f.mark = std::prev(list.end());
}

Plotbook::iterator GeoJSONEvents::RangeBegin(const Frame& f)
{
    return f.startedEmpty ? list.begin() : std::next(f.mark);
}

// A content member starts: a repeated one replaces the earlier.
void GeoJSONEvents::BeginContent(size_t i)
{
    Frame& f = frames[i];
    // What follows the mark came from this object's earlier content, as inner frames have closed
    // and later objects have not begun. The slots must go too, since they would point to erased
    // records.
    list.erase(RangeBegin(f), list.end());
    f.slots.clear();
    f.failure = Failure();
    f.depthFailure = Failure();
    f.present = true;
    f.notArray = false;
    f.isNull = false;
}

void GeoJSONEvents::Fail(Failure& slot, const char* func, const wxString& text)
{
    if (!slot)
        slot = {func, text};
}

// Leaves the features or geometries array on top: the rest of it is passed
// over. open: containers open within it (1 counts the array itself).
void GeoJSONEvents::AbandonArray(int open)
{
    // Popped here because its closing bracket will only count skip down and does not reach
    // CloseFrame.
    frames.pop_back();
    skip = open;
}

// A failure in the coordinates: the geometry fails and the rest of its
// coordinates are passed over. open: containers opened by the failing value.
void GeoJSONEvents::AbandonCoordinates(const char* func, const wxString& text, int open)
{
    // Each popped level is an array whose bracket is still to come. A bad position three levels
    // down starts at 0, its own bracket being read, and ends with skip at 3. For a Point skip
    // stays 0 and the geometry's next member is read as usual.
    while (frames.back().kind == Kind::Coordinates) {
        frames.pop_back();
        ++open;
    }
    Fail(frames.back().failure, func, text);
    skip = open;
}

size_t GeoJSONEvents::OwnerGeometry() const
{
    size_t i = frames.size() - 1;
    while (frames[i].kind == Kind::Coordinates)
        --i;
    return i;
}

// The frame a closing geometry hands its unlabelled records to.
size_t GeoJSONEvents::Collector(size_t i) const
{
    // Within a collection the frame right below is the Geometries array, and the collection lies
    // under that; otherwise it is the feature. Not to be called for a root, which has no frame
    // below it.
    return frames[i - 1].kind == Kind::Geometries ? i - 2 : i - 1;
}

// Records of frame i that have no colour yet get colour.
void GeoJSONEvents::Paint(size_t i, PackedColour colour)
{
    // Colours already set came from inner objects, which close first, so they stand. With a red
    // geometry inside a blue feature, its records stay red and the feature's uncoloured ones turn
    // blue.
    for (auto it = RangeBegin(frames[i]); it != list.end(); ++it) {
        if (!it->colour.IsOk())
            it->colour = colour;
    }
}

void GeoJSONEvents::Label(size_t i, const wxString& label)
{
    Frame& f = frames[i];
    // An empty label writes nothing but still uses up the slots, so nothing further out can fill
    // them.
    if (!label.empty()) {
        for (auto it : f.slots)
            it->label = label;
    }
    f.slots.clear();
}

// A content member read before the object's "type" is read now.
void GeoJSONEvents::Replay(size_t i, const char* key)
{
    // Content already read under a known type came later in the document than the deferred one, so
    // it is the one that counts.
    if (frames[i].present)
        return;
    // The last of a repeated member counts.
    const auto& deferred = frames[i].deferred;
    for (size_t k = deferred.size(); k-- > 0;) {
        if (deferred[k].first == key) {
            // Moved out because replaying pushes frames and may move the one that holds it.
            const JSONValue value = std::move(frames[i].deferred[k].second);
            frames[i].deferred.clear();
            std::string name = key;
            // Going through key() sets the member as the parser would; now that the type is known
            // it becomes Content. Frame i must be the top one, as key() works on that.
            this->key(name);
            wxJSONFile::ReplayEvents(value, *this);
            return;
        }
    }
}

Failure GeoJSONEvents::FinishRoot()
{
    Frame& r = frames[0];
    if (r.role == Role::Collection)
        Replay(0, "features");
    else if (r.role == Role::Feature)
        Replay(0, "geometry");
    else if (r.role == Role::Geometry)
        Replay(0, r.typeIndex == 6 ? "geometries" : "coordinates");
    // Fetched again, as Replay may have moved the frames.
    Frame& f = frames[0];
    if (f.typeConflict)
        return {RootFunc, "Invalid GeoJSON file: GeoJSON object has more than one \"type\" member."};
    if (!f.hasType)
        return {RootFunc, "Invalid GeoJSON file: GeoJSON object missing \"type\" member."};
    switch (f.role) {
    case Role::Collection:
        if (!f.present)
            return {RootFunc, "Invalid GeoJSON file: FeatureCollection object missing \"features\" member."};
        if (f.notArray)
            return {RootFunc, "Invalid GeoJSON file: \"features\" member is not array."};
        return f.failure;
    case Role::Feature:
        return FinishFeature(0, true);
    case Role::Geometry:
        return FinishGeometry(0, true);
    default:
        return {RootFunc, "Invalid GeoJSON file: GeoJSON object has invalid type.\n" + f.typeText + "\n"};
    }
}

Failure GeoJSONEvents::FinishFeature(size_t i, bool root)
{
    Frame& f = frames[i];
    if (!root) {
        if (!f.hasType)
            return {FeatureFunc, "Invalid GeoJSON file: GeoJSON object missing \"type\" member."};
        if (f.typeText != "Feature")
            return {FeatureFunc, "Invalid GeoJSON file: Expected a feature object not " + f.typeText + "."};
    }
    if (!f.present)
        return {FeatureFunc, "Invalid GeoJSON file: Feature object missing \"geometry\" member."};
    // A null geometry makes a valid feature without a place: it succeeds and adds nothing.
    if (f.isNull)
        return Failure();
    if (f.failure)
        return f.failure;
    // The last chance for a colour, hence the default here; the geometry has already painted
    // whatever it had a colour for.
    const PackedColour colour = GetFeatureColour(f.summary);
    Paint(i, colour.IsOk() ? colour : defaultColour);
    Label(i, GetFeatureLabel(f.summary));
    list.AddBreak();
    return Failure();
}

Failure GeoJSONEvents::FinishGeometry(size_t i, bool root)
{
    if (!root && frames[i].typeIndex >= 0)
        Replay(i, frames[i].typeIndex == 6 ? "geometries" : "coordinates");
    Frame& f = frames[i];
    if (!root) {
        if (f.typeConflict)
            return {GeometryFunc, "Invalid GeoJSON file: GeoJSON object has more than one \"type\" member."};
        if (!f.hasType)
            return {GeometryFunc, "Invalid GeoJSON file: GeoJSON object missing \"type\" member."};
        if (f.typeIndex < 0)
            return {GeometryFunc, "Invalid GeoJSON file: Geometry object has invalid type.\n" + f.typeText + "\n"};
    }
    if (f.typeIndex == 6) {
        if (!f.present)
            return {GeometryFunc, "Invalid GeoJSON file: GeometryCollection object missing \"geometries\" member."};
        if (f.notArray)
            return {GeometryFunc, "Invalid GeoJSON file: \"geometries\" member is not array."};
        if (f.depthFailure)
            return f.depthFailure;
    } else {
        if (!f.present)
            return {GeometryFunc, "Invalid GeoJSON file: Geometry object missing \"coordinates\" member."};
        if (f.notArray)
            return {GeometryFunc, "Invalid GeoJSON file: " + f.typeText + " \"coordinates\" member is not array."};
    }
    if (f.failure)
        return f.failure;
    PackedColour colour = GetFeatureColour(f.summary);
    // A nested geometry without a colour stays unpainted, so that its collection or feature can
    // still colour it.
    if (root && !colour.IsOk())
        colour = defaultColour;
    if (colour.IsOk())
        Paint(i, colour);
    const wxString label = GetFeatureLabel(f.summary);
    if (root || !label.empty()) {
        Label(i, label);
    } else {
        // Passed up rather than dropped: in a feature labelled "B" whose collection holds a point
        // labelled "A" and one unlabelled, the second takes "B".
        auto& to = frames[Collector(i)].slots;
        to.insert(to.end(), f.slots.begin(), f.slots.end());
        f.slots.clear();
    }
    return Failure();
}

void GeoJSONEvents::CloseFrame()
{
    const size_t i = frames.size() - 1;
    switch (frames[i].kind) {
    case Kind::Root:
        result = FinishRoot();
        frames.pop_back();
        return;
    case Kind::Feature: {
        // The frame is popped before its failure goes up, as AbandonArray takes whatever is on
        // top. Below it, i - 1 is the Features array and i - 2 the root.
        const Failure failure = FinishFeature(i, false);
        frames.pop_back();
        if (failure) {
            Fail(frames[i - 2].failure, failure.func, failure.text);
            AbandonArray(1);
        }
        return;
    }
    case Kind::Geometry: {
        const Failure failure = FinishGeometry(i, false);
        frames.pop_back();
        if (frames[i - 1].kind == Kind::Geometries) {
            // Keeps the records of neighbouring members apart, whatever their types.
            list.AddBreak();
            if (failure) {
                Fail(frames[i - 2].failure, failure.func, failure.text);
                AbandonArray(1);
            }
        } else if (failure) {
            // Nothing is skipped here: the geometry has closed and the feature's other members are
            // still to be read.
            Fail(frames[i - 1].failure, failure.func, failure.text);
        }
        return;
    }
    case Kind::Coordinates: {
        const Frame& c = frames[i];
        const bool nonEmpty = c.count > 0;
        // The line's break is made here, since ChildEnded sees only the parent level.
        if (nonEmpty && c.level == 2)
            list.AddBreak();
        frames.pop_back();
        ChildEnded(nonEmpty);
        return;
    }
    default:
        frames.pop_back();
    }
}

} // namespace

// Appends the document's records to list and tells whether it read as GeoJSON. On false, list may
// still hold records made before the failure.
bool ReadGeoJSONEvents(wxInputStream& stream, Plotbook& list)
{
    GeoJSONEvents events(list, list.defaultColour);
    if (!wxJSONFile::ReadEvents(stream, events))
        return false;
    const Failure& failure = events.Result();
    if (failure) {
        // The text goes through "%s" because it can quote the document, where a percent sign would
        // otherwise be taken as a format.
        if (wxLog::IsLevelEnabled(wxLOG_Error, wxLOG_COMPONENT))
            wxLogger(wxLOG_Error, __FILE__, __LINE__, failure.func, wxLOG_COMPONENT).Log("%s", failure.text);
        return false;
    }
    return true;
}
