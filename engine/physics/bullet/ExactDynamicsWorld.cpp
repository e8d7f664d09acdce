/*
 * Turns the velocities of a step into poses. Integrate holds the arithmetic and changes no body;
 * the world stores its result first as a prediction and later as the real pose, while the solver
 * feeds it the push and turn velocities of split-impulse recovery. The solver does this before the
 * base class finishes the group, so that those velocities are spent by then.
 */
#include "engine/physics/bullet/ExactDynamicsWorld.hpp"

#include "engine/core/ExactTrig.hpp"

namespace Engine {

namespace {

// Bullet's exponential-map step of a pose (btTransformUtil::integrateTransform), with the
// engine's sine and cosine.
btTransform Integrate(const btTransform& from, const btVector3& velocity, const btVector3& spin,
                      btScalar timeStep) {
    btTransform to;
    to.setOrigin(from.getOrigin() + velocity * timeStep);
    const btScalar angle2 = spin.length2();
    // A tiny spin counts as zero, which selects the series below and so avoids a division by zero.
    btScalar angle = angle2 > SIMD_EPSILON ? btSqrt(angle2) : btScalar(0);
    // Only the angle is capped, not the spin vector, so a capped turn gives a quaternion that is
    // not of unit length and relies on the normalisation below.
    if (angle * timeStep > ANGULAR_MOTION_THRESHOLD) {
        angle = ANGULAR_MOTION_THRESHOLD / timeStep;
    }
    // Below a thousandth of a radian a second, sin(a t / 2) / a by its Taylor series.
    const btVector3 axis =
        angle < btScalar(0.001)
            ? spin * (btScalar(0.5) * timeStep -
                      (timeStep * timeStep * timeStep) * btScalar(0.020833333333) * angle * angle)
            : spin * (ExactSin(btScalar(0.5) * angle * timeStep) / angle);
    // A spin of 2 rad/s around y over 0.02 s gives y = sin(0.02) and w = cos(0.02), a turn of 0.04
    // rad.
    const btQuaternion turn(axis.x(), axis.y(), axis.z(),
                            ExactCos(angle * timeStep * btScalar(0.5)));
    btQuaternion rotation = turn * from.getRotation();
    rotation.safeNormalize();
    // A quaternion of almost no length gives no usable rotation, so the old basis stays.
    if (rotation.length2() > SIMD_EPSILON) {
        to.setRotation(rotation);
    } else {
        to.setBasis(from.getBasis());
    }
    return to;
}

}  // namespace

btScalar ExactSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                    const btContactSolverInfo& info) {
    if (info.m_splitImpulse) {
        // The push out of penetration moves the pose here; with it spent, Bullet's write-back
        // keeps the pose as it is.
        for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i) {
            btSolverBody& body = m_tmpSolverBodyPool[i];
            if (body.m_originalBody == nullptr) {
                continue;
            }
            if (!body.m_pushVelocity.isZero() || !body.m_turnVelocity.isZero()) {
                body.m_worldTransform =
                    Integrate(body.m_worldTransform, body.m_pushVelocity,
                              body.m_turnVelocity * info.m_splitImpulseTurnErp, info.m_timeStep);
                body.m_pushVelocity.setZero();
                body.m_turnVelocity.setZero();
            }
        }
    }
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies,
                                                                              info);
}

// Damping changes the body's velocities here; the pose goes only into the interpolation transform
// and the body itself stays put.
void ExactDynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (!body->isStaticOrKinematicObject()) {
            body->applyDamping(timeStep);
            body->getInterpolationWorldTransform() =
                Integrate(body->getWorldTransform(), body->getLinearVelocity(),
                          body->getAngularVelocity(), timeStep);
        }
    }
}

void ExactDynamicsWorld::integrateTransforms(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        body->setHitFraction(1.0f);
        // Sleeping bodies keep their pose, though their hit fraction is still reset.
        if (body->isActive() && !body->isStaticOrKinematicObject()) {
            body->proceedToTransform(Integrate(body->getWorldTransform(), body->getLinearVelocity(),
                                               body->getAngularVelocity(), timeStep));
        }
    }
}

}  // namespace Engine
