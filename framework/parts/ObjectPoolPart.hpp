#pragma once

namespace QuorvelFramework::Runtime {

// The object pools as the hub holds them. Callers make their pools through
// ObjectPoolExtensions::CreatePool and use them directly, so the part itself asks nothing.
class ObjectPoolPart {
  public:
    virtual ~ObjectPoolPart() = default;
};

}  // namespace QuorvelFramework::Runtime
