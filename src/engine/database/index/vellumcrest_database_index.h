#pragma once
// What the database's records hold: the numbers of its three singleton
// records, the user, user activity, object, deleted object, object private
// data, cached reconstructed version and persistent state records by their
// keys, and the objects by type and by an approximation of their unique id
// (the XOR of its 32-bit words). The database names it vellumcrest_database::index.
//
// It lives in memory while the database is open, travels as the caller
// object of the datastore's saved index while it is closed (class tag 98,
// version 2), and is rebuilt from the records whenever the saved copy is
// missing, inconsistent, or the records were renumbered (abort, compaction).
//
// Saved form, in order: database type and the three singleton numbers (u32
// varints); the maps persistent states, users, users by timestamp, user
// timestamps, user activities, objects, approximations, objects by timestamp,
// object records, deleted objects, cached reconstructed versions, each as an
// entry count and the entries in key order (key, then value fields); then the
// number of users with private data and, per user in name order, the name and
// its three maps. Reading takes a count that is negative as a signed number as
// 0, keeps the last value of a repeated key and puts each approximation entry
// before the ones already read with the same key.
//
// A saved index comes from a file: check_consistent tells whether it agrees
// with itself and with the records present, so that the database rebuilds
// instead of meeting a broken index later. build_indexes refuses records that
// cannot make an index (a second singleton, an unknown class, bytes that do
// not read) with the reason. The updates the database makes while it runs
// check the index's invariants and treat a break as fatal (the program's own
// bug).
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class vellumcrest_datastore;

class vellumcrest_database_index : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 98;
    static constexpr std::uint32_t kNoRecord = 0x80000000u;

    struct object_entry
    {
        std::uint32_t object_type = 0;
        std::uint32_t record_number = kNoRecord;
        bool operator==(const object_entry&) const = default;
    };
    struct object_record_entry
    {
        std::uint64_t timestamp = 0;
        bool unique_id_null = true;
        std::uint32_t approximation = 0;
        bool operator==(const object_record_entry&) const = default;
    };
    struct private_data_maps
    {
        std::map<std::uint64_t, std::uint32_t> by_object_id;
        std::map<std::uint64_t, std::uint32_t> by_timestamp; // empty in a client database
        std::map<std::uint32_t, std::uint64_t> timestamps;   // empty in a client database
        bool operator==(const private_data_maps&) const = default;
    };
    using approximation_map = std::multimap<std::uint32_t, std::uint32_t>;

    // A walk over the objects whose unique id has one approximation.
    struct unique_id_position
    {
        approximation_map::const_iterator next;
        approximation_map::const_iterator end;
    };

    // Type 0 and every record number kNoRecord.
    vellumcrest_database_index() = default;
    ~vellumcrest_database_index() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Fatal when another non-zero type is already set.
    void set_database_type(std::uint32_t type);
    // Fatal while the type is 0.
    std::uint32_t get_database_type() const;
    // Numbers kNoRecord, every map empty; the type stays.
    void reset();

    // Fills an empty index of a set type from every record of the open
    // datastore. Refused, with function "vellumcrest_database::index::build_indexes",
    // for a record that does not read, of a class no index entry is for
    // ("invalid object type"), a second singleton ("unexpected global values
    // record" and the like), a missing one ("missing global values record"
    // and the like), or records that contradict each other (two users of one
    // name, two objects of one id); the index is then reset.
    vc::Status build_indexes(vellumcrest_datastore& store);

    // Whether a saved index can be trusted: every number it names is one of
    // the records present, each record present is named exactly once, the
    // singletons are set, and the object maps agree with each other. The
    // refusal names the first disagreement. It reads no record: a record of
    // another class than its entry says is found by check_record_kinds, or
    // refused when the record cache reads it.
    vc::Status check_consistent(const std::set<std::uint32_t>& present) const;
    // The same against the records of an open datastore.
    vc::Status check_consistent(const vellumcrest_datastore& store) const;
    // Whether every record the index names is stored and of the class its
    // entry is for (read from the record's envelope, the object is not
    // built). It reads every record, so it costs as much as a rebuild's I/O.
    vc::Status check_record_kinds(vellumcrest_datastore& store) const;

    // --- Singletons ---------------------------------------------------------------
    std::uint32_t global_values_record() const { return global_values_record_; }
    void set_global_values_record(std::uint32_t number) { global_values_record_ = number; }
    std::uint32_t office_data_record() const { return office_data_record_; }
    void set_office_data_record(std::uint32_t number) { office_data_record_ = number; }
    std::uint32_t share_groups_record() const { return share_groups_record_; }
    void set_share_groups_record(std::uint32_t number) { share_groups_record_ = number; }

    // --- Updates while the database runs (fatal on a broken invariant) ---------------
    // Fatal when the name is indexed under another number.
    void update_user_index(const std::string& user_name, std::uint64_t timestamp, std::uint32_t number);
    void update_user_activity_index(const std::string& user_name, std::uint32_t number);
    // Fatal when the id is indexed under another number or its companion
    // entries are missing. The approximation is ignored for a null unique id.
    void update_object_index(std::uint64_t object_id, std::uint64_t timestamp, std::uint32_t object_type,
                             bool unique_id_null, std::uint32_t approximation, std::uint32_t number);
    // An id that is not indexed changes nothing.
    void remove_object_index(std::uint64_t object_id);
    void update_deleted_object_index(std::uint64_t object_id, std::uint32_t number);
    void update_cached_reconstructed_version_index(std::uint64_t object_id, std::uint32_t version_id,
                                                   std::uint32_t number);
    void remove_cached_reconstructed_version_index(std::uint64_t object_id, std::uint32_t version_id);
    void update_object_private_data_index(const std::string& user_name, std::uint64_t object_id,
                                          std::uint64_t timestamp, std::uint32_t number);
    // The user's (possibly empty) maps stay.
    void remove_object_private_data_index(const std::string& user_name, std::uint64_t object_id);
    void update_persistent_state_index(std::uint32_t state_id, std::uint32_t number);

    // --- Lookups (kNoRecord when absent) ------------------------------------------------
    std::uint32_t lookup_user_record(const std::string& user_name) const;
    std::uint32_t lookup_user_activity_record(const std::string& user_name) const;
    std::uint32_t lookup_object_record(std::uint64_t object_id) const;
    std::uint32_t lookup_deleted_object_record(std::uint64_t object_id) const;
    std::uint32_t lookup_object_private_data_record(const std::string& user_name,
                                                    std::uint64_t object_id) const;
    std::uint32_t lookup_cached_reconstructed_version_record(std::uint64_t object_id,
                                                             std::uint32_t version_id) const;
    std::uint32_t lookup_persistent_state_record(std::uint32_t state_id) const;

    // Fatal unless out is empty. Names in byte order.
    void get_usernames(std::vector<std::string>& out) const;
    // Fatal unless out is empty. Ids in ascending order.
    void get_object_ids_by_type(std::uint32_t object_type, std::vector<std::uint64_t>& out) const;
    // Every cached version of the object except the kept one, in ascending
    // version order, with its record number. Fatal unless numbers is empty.
    void lookup_cached_reconstructed_version_records(std::uint64_t object_id, std::uint32_t kept_version_id,
                                                     std::vector<std::uint32_t>& version_ids,
                                                     std::vector<std::uint32_t>& numbers) const;

    // The unique-id walk: the object records whose unique id has this
    // approximation, in the approximation map's order. The position stays
    // valid until the index changes.
    unique_id_position lookup_first_object_by_unique_id(std::uint32_t approximation) const;
    // False at the end; otherwise the next record number.
    bool get_next_object_record_by_unique_id(unique_id_position& position, std::uint32_t& number) const;

    // --- Whole maps, read only (tests, the model check, the benchmark) ---------------
    const std::map<std::uint32_t, std::uint32_t>& persistent_states() const { return persistent_states_; }
    const std::map<std::string, std::uint32_t>& users() const { return users_; }
    const std::map<std::string, std::uint32_t>& user_activities() const { return user_activities_; }
    const std::map<std::uint64_t, object_entry>& objects() const { return objects_; }
    const approximation_map& approximations() const { return approximations_; }
    const std::map<std::uint32_t, object_record_entry>& object_records() const { return object_records_; }
    const std::map<std::uint64_t, std::uint32_t>& deleted_objects() const { return deleted_objects_; }
    const std::map<std::pair<std::uint64_t, std::uint32_t>, std::uint32_t>& cached_versions() const
    {
        return cached_versions_;
    }
    const std::map<std::string, private_data_maps>& private_data() const { return private_data_; }

    // The same entries, equal approximations in any order (a saved and read
    // index holds them reversed).
    bool same_entries(const vellumcrest_database_index& other) const;

private:
    // The checks of the updates, as refusals (not logged); the updates make
    // them fatal, build_indexes reports them.
    vc::Status check_user_index(const std::string& user_name, std::uint32_t number) const;
    vc::Status check_object_index(std::uint64_t object_id, std::uint32_t number) const;
    vc::Status index_record(const vellumcrest_serialized_object& record, std::uint32_t number);
    void insert_approximation(std::uint32_t approximation, std::uint32_t number);
    void erase_approximation(std::uint32_t approximation, std::uint32_t number, const char* function);

    std::uint32_t database_type_ = 0;
    std::uint32_t global_values_record_ = kNoRecord;
    std::uint32_t office_data_record_ = kNoRecord;
    std::uint32_t share_groups_record_ = kNoRecord;
    std::map<std::uint32_t, std::uint32_t> persistent_states_;
    std::map<std::string, std::uint32_t> users_;
    std::map<std::uint64_t, std::uint32_t> users_by_timestamp_; // empty in a client database
    std::map<std::uint32_t, std::uint64_t> user_timestamps_;    // empty in a client database
    std::map<std::string, std::uint32_t> user_activities_;
    std::map<std::uint64_t, object_entry> objects_;
    approximation_map approximations_;
    std::map<std::uint64_t, std::uint32_t> objects_by_timestamp_; // empty in a client database
    std::map<std::uint32_t, object_record_entry> object_records_;
    std::map<std::uint64_t, std::uint32_t> deleted_objects_;
    std::map<std::pair<std::uint64_t, std::uint32_t>, std::uint32_t> cached_versions_;
    std::map<std::string, private_data_maps> private_data_;
};
