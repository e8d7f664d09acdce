#pragma once

#include <stdexcept>

namespace QuorvelFramework::Runtime {

// What the storage layer throws where its caller must handle a failure (folder packs, the
// step-wise decompressor); the message names the file and what is wrong.
class StorageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace QuorvelFramework::Runtime
