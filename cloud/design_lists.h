// The design lists of one cloud link: the list held (the last fetch's) and
// the list each caller was told the count of, which that caller's
// GetDesigns copies. A caller is a thread at one depth of receiver calls in
// progress on it: the host's own code (depth 0), a receiver running inside
// one of its calls (1), a receiver inside that receiver's call (2). So what
// a receiver fetches on the host's thread never resizes the host's copy,
// and the host's fetch never resizes a receiver's.
//
// A thread's notes go when the thread ends; nothing else pushes them out.
// A note of a login that has ended keeps only that fact (no records), so
// the caller is told why nothing is copied. The lists are immutable once
// stored and shared between the notes that name them.
//
// Owned by the link through a shared_ptr; each thread that noted a list
// keeps a weak one, so that its end can take its notes out of a link still
// alive. The mutex is the link's listMutex (engine/locks.h), a leaf lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/locks.h"
#include "vorn.h"

class DesignLists : public std::enable_shared_from_this<DesignLists> {
 public:
  // A list as one fetch stored it, tagged with the login it belongs to.
  struct List {
    std::shared_ptr<const std::vector<DesignInfo_t>> records;
    int count = -1;      // -1: no list asked for with this login
    uint64_t login = 0;  // the login generation it was fetched under
  };

  DesignLists() = default;
  DesignLists(const DesignLists&) = delete;
  DesignLists& operator=(const DesignLists&) = delete;

  // Stores a fetch's list as the list held while its login is still
  // `login`, the link's current one; false (nothing stored) when it is not.
  bool store(const List& list, const std::atomic<uint64_t>& login);
  // The list held, or none when its login is not `login`.
  List held(uint64_t login);
  // Notes `list` as the one the calling caller was told the count of.
  void note(const List& list);
  // Forgets what the calling caller was told, so that a count call that
  // fails halfway (memory running out, say) leaves nothing to copy by.
  void forgetCaller() noexcept;

  enum class Copied { Records, Empty, LoginEnded, NotAsked };
  // Copies the list the calling caller was told of into out: exactly the
  // records of its count, while its login is still `login`.
  Copied copy(DesignInfo_t* out, uint64_t login);
  // Lets go of the records of every login but `login`.
  void dropEnded(uint64_t login);

 private:
  using Caller = std::pair<uint64_t, int>;  // thread serial, receiver depth
  friend struct ThreadNotes;
  static Caller caller() noexcept;
  // A thread that ends takes its notes with it.
  void forgetThread(uint64_t thread) noexcept;

  LeafMutex mutex_;                 // listMutex
  List held_;                       // under mutex_
  std::map<Caller, List> notes_;    // under mutex_
};
