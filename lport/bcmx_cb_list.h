// A registry of callbacks: a singly linked list of nodes under its own
// lazily made mutex. Invariants: the list changes only under the mutex; a
// walk reads each node's next after the call, with the mutex (recursive)
// held, so callbacks may not unregister themselves from inside a call.
#pragma once
#include "core/sal.h"
#include "lport/bcmx_internal.h"
#include "switchapi/bcm_error.h"

template <typename Node>
class bcmx_cb_list {
public:
    constexpr bcmx_cb_list(const char* lock_name, const char* tag) : lock_(lock_name), tag_(tag) {}

    sal_mutex_t lock() { return lock_.get(); }
    // Read without the mutex, so links are stored and read atomically.
    bool empty() const { return __atomic_load_n(&head_, __ATOMIC_ACQUIRE) == nullptr; }
    // Nothing to call: no lock made yet, or nobody listed.
    bool idle() const { return lock_.peek() == nullptr || empty(); }

    // Adds `n` (at the head or the tail) unless a node matches; -2 when a
    // node cannot be allocated. *was_empty tells whether the list was empty.
    template <typename Match>
    int add(const Node& n, bool at_tail, Match match, bool* was_empty = nullptr) {
        sal_mutex_guard g(lock_.get());
        if (was_empty) *was_empty = empty();
        Node** link = &head_;
        for (; *link != nullptr; link = &(*link)->next) {
            if (match(**link)) return BCM_E_NONE;
        }
        auto* node = static_cast<Node*>(sal_alloc(sizeof(Node), tag_));
        if (node == nullptr) return BCM_E_MEMORY;
        *node = n;
        node->next = at_tail ? nullptr : head_;
        set_link(at_tail ? link : &head_, node);
        return BCM_E_NONE;
    }

    // Unlinks and frees the first matching node; true when that left the
    // list empty.
    template <typename Match>
    bool remove(Match match) {
        sal_mutex_guard g(lock_.get());
        for (Node** link = &head_; *link != nullptr; link = &(*link)->next) {
            if (!match(**link)) continue;
            Node* n = *link;
            set_link(link, n->next);
            sal_free(n);
            return empty();
        }
        return false;
    }

    template <typename F>
    void for_each(F&& call) {
        sal_mutex_guard g(lock_.get());
        for (Node* n = head_; n != nullptr; n = n->next) call(*n);
    }

    // Calls `call` on copies of the first N nodes, taken under the mutex,
    // with the mutex given back: for callbacks that take other subsystems'
    // locks while those subsystems, holding them, register and unregister
    // here. A node removed during the walk may still be called this once.
    template <size_t N, typename F>
    void for_each_unlocked(F&& call) {
        Node copies[N];
        size_t n = 0;
        {
            sal_mutex_guard g(lock_.get());
            for (Node* p = head_; p != nullptr && n < N; p = p->next) copies[n++] = *p;
        }
        for (size_t i = 0; i < n; ++i) call(copies[i]);
    }

    size_t size() {
        sal_mutex_guard g(lock_.get());
        size_t n = 0;
        for (Node* p = head_; p != nullptr; p = p->next) ++n;
        return n;
    }

    void reset() {
        Node* n = head_;
        set_link(&head_, nullptr);
        while (n != nullptr) {
            Node* next = n->next;
            sal_free(n);
            n = next;
        }
        lock_.reset();
    }

private:
    static void set_link(Node** link, Node* v) { __atomic_store_n(link, v, __ATOMIC_RELEASE); }

    bcmx_lazy_mutex lock_;
    const char* tag_;
    Node* head_ = nullptr;
};
