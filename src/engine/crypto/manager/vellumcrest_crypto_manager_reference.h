#pragma once
// vellumcrest_crypto_manager::reference<T>: a counted handle to one record of
// the manager. A set handle counts once in its record's reference count; the
// record is closed and deleted when the last handle lets go of it.
// Included by vellumcrest_crypto_manager.h; do not include on its own.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

template <class T> class vellumcrest_crypto_manager::reference
{
public:
    reference() = default;
    reference(T* record, vellumcrest_crypto_manager* manager, std::int32_t session_id)
        : manager_(manager), session_id_(session_id), record_(record)
    {
        acquire();
    }
    reference(const reference& other)
        : manager_(other.manager_), session_id_(other.session_id_), record_(other.record_)
    {
        acquire();
    }
    reference& operator=(const reference& other)
    {
        if (this == &other)
            return *this;
        // The new record is counted before the old one is let go, so that
        // assigning another handle of the same record never drops it to 0.
        vellumcrest_crypto_manager* const old_manager = manager_;
        const std::int32_t old_session = session_id_;
        T* const old_record = record_;
        manager_ = other.manager_;
        session_id_ = other.session_id_;
        record_ = other.record_;
        acquire();
        if (old_record != nullptr)
            old_manager->remove_reference(old_record, old_session);
        return *this;
    }
    ~reference()
    {
        if (record_ != nullptr)
            manager_->remove_reference(record_, session_id_);
    }

    // Lets go of the record (counted only when the handle is of the manager's
    // current session: a record of a closed session is already gone) and
    // empties the handle.
    void reset()
    {
        if (record_ != nullptr && session_id_ == manager_->get_session_id())
            manager_->remove_reference(record_, session_id_);
        manager_ = nullptr;
        session_id_ = -1;
        record_ = nullptr;
    }

    T* get_data() const
    {
        if (record_ == nullptr)
            VC_FATAL("vellumcrest_crypto_manager::reference::get_data");
        return record_;
    }
    std::int32_t get_session() const
    {
        if (session_id_ == -1)
            VC_FATAL("vellumcrest_crypto_manager::reference::get_session");
        return session_id_;
    }
    vellumcrest_crypto_manager* get_manager() const { return manager_; }
    bool is_set() const { return record_ != nullptr; }

private:
    void acquire()
    {
        if (record_ == nullptr)
            return;
        if (manager_ == nullptr)
            VC_FATAL("vellumcrest_crypto_manager::reference::reference");
        manager_->add_reference(record_, session_id_);
    }

    vellumcrest_crypto_manager* manager_ = nullptr;
    std::int32_t session_id_ = -1;
    T* record_ = nullptr;
};
