#pragma once

#include <btBulletDynamicsCommon.h>

namespace Engine {

// Bullet's world and solver, but every body is turned with the engine's own sine and cosine
// instead of the C library's, so that a round plays to the same bits with any C library (the
// desktop's and the browser's differ in the last bit for some arguments). Bullet's own steps
// are kept; only the three places where it integrates a pose are done here: the free motion it
// predicts (bounds), the motion it applies after solving, and the solver's push out of
// penetration. Continuous collision and speculative restitution, which the engine leaves off,
// are not done here.
class ExactSolver final : public btSequentialImpulseConstraintSolver {
  protected:
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                           const btContactSolverInfo& info) override;
};

class ExactDynamicsWorld final : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  protected:
    void predictUnconstraintMotion(btScalar timeStep) override;
    void integrateTransforms(btScalar timeStep) override;
};

}  // namespace Engine
