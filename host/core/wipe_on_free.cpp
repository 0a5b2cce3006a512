#include "wipe_on_free.hpp"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

// The program's operators new and delete: malloc and free, as the standard
// library's own, with the wipe in between. Every unaligned form is replaced,
// so that a block is always released by the family that allocated it (the
// sanitizers check that pairing).

namespace velmora {
namespace {

// Constant-initialised, so reading it in operator delete is safe at any time,
// also while the thread or the program ends.
thread_local int open_scopes = 0;

void* allocate(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* block = std::malloc(size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* allocate_or_null(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  if (open_scopes > 0) explicit_bzero(block, malloc_usable_size(block));
  std::free(block);
}

}  // namespace

WipeOnFree::WipeOnFree() { ++open_scopes; }
WipeOnFree::~WipeOnFree() { --open_scopes; }

}  // namespace velmora

void* operator new(std::size_t size) { return velmora::allocate(size); }
void* operator new[](std::size_t size) { return velmora::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return velmora::allocate_or_null(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return velmora::allocate_or_null(size); }
void operator delete(void* block) noexcept { velmora::release(block); }
void operator delete[](void* block) noexcept { velmora::release(block); }
void operator delete(void* block, std::size_t) noexcept { velmora::release(block); }
void operator delete[](void* block, std::size_t) noexcept { velmora::release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { velmora::release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { velmora::release(block); }
