// Circular doubly linked lists of handler records with a sentinel head, for
// any record with `next` and `previous` pointers. Callers hold the list's lock.
#pragma once
#include "protocols/framework/pdep.h"

template <class Node>
void node_list_init(Node* head) {
    head->next = head->previous = head;
}
template <class Node>
void node_list_push_front(Node* head, Node* n) {
    n->next = head->next;
    n->previous = head;
    head->next->previous = n;
    head->next = n;
}
// Leaves the node's pointers null, so a stale use shows at once.
template <class Node>
void node_list_unlink(Node* n) {
    n->previous->next = n->next;
    n->next->previous = n->previous;
    n->next = n->previous = nullptr;
}
// Unlinks and frees every node (allocated with FE_PdepMalloc); a head never
// initialised is left alone.
template <class Node>
void node_list_free(Node* head) {
    while (head->next && head->next != head) {
        Node* n = head->next;
        node_list_unlink(n);
        FE_PdepFree(n);
    }
}
