// One node of an analysis configuration's finite-difference grid. Node j
// stands for the point at the top of element j (node 0 is the surface); the
// point below the last element, the pump, has no node of its own. "Own" below
// means the node's element (length dx, section s), "above" the element that
// ends at the node's point (length dx', section s'; for node 0 its own).
// The grid builder (finite_difference_grid.cpp) fills every field once, so that the solvers'
// time and depth marches only multiply and add.
#pragma once

#include <cstdint>

struct FiniteElementNode {
  double depth;             // ft, lower end of the own element (point j + 1)
  // ft, vertical depth of `depth` on the hole: the builder takes the hole as
  // vertical, the engine places the grid on its survey before each run
  // (vorn::PrepareGrid). Fluid heads stand on this one.
  double verticalDepth;
  double cumulativeLength;  // ft, running sum of the element lengths 0..j
  double elementLength;     // ft, dx
  double stiffness;         // lb/ft, EA/dx of the own element
  double stiffnessAbove;    // lb/ft, EA'/dx' of the element above
  double massOverDt2;       // lb/ft, lumped mass of the point over dt^2

  double area;          // ft2, of s
  double modulus;       // lb/ft2, of s
  double density;       // lb/ft3, of s
  int32_t sectionIndex; // s

  // Predictive march (zero for node 0): (m + f c) unew = (2m + f c - kb - ka) u
  // - m uold + kb u(j+1) + ka u(j-1), f the damping factor of the half stroke.
  double predMass;            // lb/ft, m
  double predDamping;         // lb/ft per unit damping factor, c
  double predStiffnessAbove;  // lb/ft, ka
  double predStiffness;       // lb/ft, kb

  double axialStiffness;       // lb, EA of s
  double axialStiffnessAbove;  // lb, EA of s'
  double weightPerFoot;        // lb/ft in air, of s
  double weightPerFootAbove;   // lb/ft in air, of s'
  double dampCoefUpDt;         // upstroke damping coefficient x dt
  double dampCoefDnDt;         // downstroke damping coefficient x dt
  double inertiaTerm;          // lb, (dx_eff/dt)^2 x w_eff / g, fixed-grid solver

  // Diagnostic depth march: stiffness x u(j+1)[k] = above x u(j-1)[k]
  // + prevTime x u[k-1] + centre x u[k] + next x u[k+1].
  double diagCoefNextUp;
  double diagCoefCentreUp;
  double diagCoefNextDn;
  double diagCoefCentreDn;
  double diagCoefPrevTime;
  double diagCoefAbove;

  double rwfBelow;            // lb, rod weight in fluid below `depth`
  double buoyancyForce;       // lb, fluid pressure at `verticalDepth` on the area of s

  // Reciprocals, so that no march divides by a material value: 1/stiffness;
  // 1/(inertiaTerm x (1 + dampCoefUpDt)) and the same with dampCoefDnDt.
  double invStiffness;
  double invInertiaUp;
  double invInertiaDn;
};
