// Two-piston, one-crank mechanism with curved-slot yokes.
// Render one animation slot (0..17) with: povray +Imechanism.pov Declare=Slot=N
// Units are millimetres; the orthographic camera maps 4 px to 1 mm.
#version 3.7;
#include "shapes.inc"

#ifndef (Slot) #declare Slot = 0; #end

global_settings {
  assumed_gamma 1.0
  max_trace_level 16
  ambient_light rgb 1
}

// ---------------------------------------------------------------- kinematics
// Crank pin angle in the plane of rotation, 0 deg to +x, 90 deg up; the
// right cylinder's axis is at 45 deg and the left one's at 135 deg.
#declare PinAngle = mod(315 + 20 * Slot, 360);
#declare CrankR = 9.665;   // crank radius
#declare A2 = 1.2804;      // second-harmonic term of the piston law
// Travel inward from the outermost position for a pin angle Phi (deg)
// measured from the cylinder's own axis.  The yoke slot below is shaped so
// that this is exactly what the pin imposes; a straight slot would give the
// pure first term.
#declare Travel = function(Phi) {
  CrankR * (1 - cos(radians(Phi))) - 2 * A2 * pow(sin(radians(Phi)), 2)
}

// ---------------------------------------------------------------- dimensions
#declare PinR = 6.875;       // crank pin radius
#declare SlotHalf = PinR + 0.25;
#declare PlateT = 4.5;       // yoke plate thickness
#declare PlateW = 20;        // plate half-width across its axis
#declare PlateFar = 16;      // plate reaches this far past the crank centre
#declare PlateNear = 21;     // plate end toward the piston
#declare BarW = 10;
#declare TubeRo = 24.375;    // cylinder tube outer radius
#declare TubeRi = 23.2;
#declare TubeIn = 25;        // tube inner end, clear of the other tube
#declare TubeOutL = 59.3;
#declare TubeOutR = 52.0;
#declare PistonR = 23.0;
#declare PistonH = 6.5;      // crown to skirt
#declare CrownTop = 51.0;    // crown at the outermost position
#declare ZLeft = -2.75;      // mid-planes of the two yoke plates
#declare ZRight = 2.75;
#declare WebT = 5;
#declare WebZ = 6;           // webs sit at |z| in [WebZ, WebZ + WebT]
#declare ShaftR = 4.5;
#declare ShaftFront = -25.5;
#declare HousingC = <-4.25, -20.51, 28>;
#declare HousingD = 45.8;    // half-diagonal of the square housing
#declare HousingBorder = 4.5;
#declare HousingT = 3;

// ---------------------------------------------------------------- camera
// Orthographic: seen from 38 deg above the crank axis, from the front,
// picture turned 7.5 deg counter-clockwise.
#declare Elev = radians(38);
#declare Roll = radians(7.5);
#declare R0 = x;
#declare U0 = <0, cos(Elev), sin(Elev)>;
#declare CamDir = <0, -sin(Elev), cos(Elev)>;
#declare CamRight = cos(Roll) * R0 - sin(Roll) * U0;
#declare CamUp = sin(Roll) * R0 + cos(Roll) * U0;
#declare PxPerMm = 4;
#declare CrankRef = <0, 0, -11.5>;   // front face of the pin; drawn at pixel (279, 268)
#declare CamCentre = CrankRef - ((279.5 - 256) / PxPerMm) * CamRight
                              + ((268.5 - 192) / PxPerMm) * CamUp;
camera {
  orthographic
  location CamCentre - 400 * CamDir
  direction CamDir
  right CamRight * 512 / PxPerMm
  up CamUp * 384 / PxPerMm
}

background { srgb <0, 38, 83> / 255 }

// ---------------------------------------------------------------- lights
// A key light from the upper left casts the only shadows; two shadowless
// fills keep the shadowed sides readable, and a weak light from the camera
// lifts faces turned toward the viewer (the right crown, the plates) so
// that less flat ambient is needed and round parts keep their shading.
light_source { <-260, 420, -380> color rgb 0.95 }
light_source { <380, 160, -300> color rgb 0.42 shadowless }
light_source { <60, 300, 400> color rgb 0.30 shadowless }
light_source { CamCentre - 1000 * CamDir color rgb 0.22 shadowless }

// Studio surroundings seen only in reflections, so metals have something
// to mirror while the picture background stays flat.
sphere {
  0, 3000
  hollow
  no_image no_shadow
  pigment {
    gradient y
    color_map {
      [0.00 rgb <0.06, 0.07, 0.09>]
      [0.48 rgb <0.20, 0.21, 0.23>]
      [0.56 rgb <0.70, 0.70, 0.72>]
      [0.75 rgb <1.00, 1.00, 1.00>]
      [1.00 rgb <0.85, 0.87, 0.90>]
    }
    scale 6000 translate -3000 * y
  }
  finish { emission 1 diffuse 0 }
}

// ---------------------------------------------------------------- materials
#declare CopperT = texture {
  pigment { srgb <0.88, 0.48, 0.30> }
  normal { onion 0.12 scale <0.45, 0.45, 1000> turbulence 0.015 }
  finish {
    diffuse 0.48 brilliance 2.0
    specular 0.80 roughness 0.012 metallic
    reflection { 0.42 metallic }
    ambient 0.06
  }
}
#declare ShaftT = texture {
  pigment { srgb <0.88, 0.48, 0.30> }
  normal { gradient z 0.10 scale 0.35 }
  finish {
    diffuse 0.48 brilliance 2.0
    specular 0.80 roughness 0.012 metallic
    reflection { 0.42 metallic }
    ambient 0.06
  }
}
#declare YokeT = texture {
  pigment { srgb <0.93, 0.97, 0.44> }
  finish { diffuse 0.72 brilliance 1.2 specular 0.30 roughness 0.02 ambient 0.08 }
}
#declare CrownT = texture {
  pigment { srgb <0.72, 0.76, 0.36> }
  finish { diffuse 0.75 specular 0.20 roughness 0.04 ambient 0.08 }
}
#declare LandT = texture {
  pigment { srgb <0.86, 0.88, 0.74> }
  // Ground steel: a crisp highlight and a little mirror so the rings read
  // as metal behind the glass.
  finish { diffuse 0.62 brilliance 1.5 specular 0.75 roughness 0.006 metallic 0.4
           ambient 0.08 reflection { 0.14 } }
}
#declare GrooveT = texture {
  pigment { srgb <0.20, 0.21, 0.12> }
  finish { diffuse 0.6 ambient 0.05 }
}
#declare PinT = texture {
  pigment { srgb <0.62, 0.86, 0.82> }
  finish { diffuse 0.70 specular 0.5 roughness 0.015 ambient 0.10 reflection { 0.05 } }
}
#declare RingT = texture {
  pigment { rgb 0.01 }
  finish { diffuse 0.3 specular 0.5 roughness 0.02 ambient 0 }
}
#declare TubeT = texture {
  // Clear where seen face-on, denser toward the silhouettes, as glass reads.
  pigment {
    aoi   // 0.5 at grazing incidence, 0 or 1 face-on
    color_map {
      [0.00 srgbt <0.92, 0.93, 0.95, 0.92>]
      [0.30 srgbt <0.92, 0.93, 0.95, 0.90>]
      [0.43 srgbt <0.93, 0.94, 0.96, 0.72>]
      [0.50 srgbt <0.95, 0.96, 0.98, 0.30>]
      [0.57 srgbt <0.93, 0.94, 0.96, 0.72>]
      [0.70 srgbt <0.92, 0.93, 0.95, 0.90>]
      [1.00 srgbt <0.92, 0.93, 0.95, 0.92>]
    }
  }
  finish { diffuse 0.55 specular 0.8 roughness 0.004 reflection { 0.05 } ambient 0.10 }
}
#declare HousingT_ = texture {
  pigment { srgbt <0.62, 0.64, 0.68, 0.62> }
  finish { diffuse 0.6 specular 0.5 roughness 0.01 reflection { 0.04 } ambient 0.10 }
}

// ---------------------------------------------------------------- yoke
// Slot centre-line in the yoke's own frame (x toward the piston, y across):
// x = CrankR - 2*A2*(y/CrankR)^2 for |y| <= CrankR.  A pin on the crank
// circle that rides this curve drives the yoke by Travel() above.
#declare SlotN = 48;
#macro SlotPoint(P, Side)
  #local Ys = P;
  #local Xs = CrankR - 2 * A2 * pow(Ys / CrankR, 2);
  #local Nv = vnormalize(<1, 4 * A2 * Ys / (CrankR * CrankR)>);
  (<Xs, Ys> + Side * SlotHalf * Nv)
#end
#declare SlotCutter = prism {
  linear_spline -PlateT, PlateT, 4 * SlotN + 1,
  #local I = 0;
  #while (I <= SlotN)            // toward-piston edge
    #local P = -CrankR + 2 * CrankR * I / SlotN;
    #local Q = SlotPoint(P, 1);
    <Q.x, Q.y>,
    #local I = I + 1;
  #end
  #local I = 1;
  #while (I < SlotN)             // rounded end at +CrankR
    #local A = degrees(atan2(4 * A2 / CrankR, 1)) + 180 * I / SlotN;
    #local C = SlotPoint(CrankR, 0);
    <C.x + SlotHalf * cos(radians(A)), C.y + SlotHalf * sin(radians(A))>,
    #local I = I + 1;
  #end
  #local I = 0;
  #while (I <= SlotN)            // crank-side edge
    #local P = CrankR - 2 * CrankR * I / SlotN;
    #local Q = SlotPoint(P, -1);
    <Q.x, Q.y>,
    #local I = I + 1;
  #end
  #local I = 1;
  #while (I < SlotN)             // rounded end at -CrankR
    #local A = 180 - degrees(atan2(4 * A2 / CrankR, 1)) + 180 * I / SlotN;
    #local C = SlotPoint(-CrankR, 0);
    <C.x + SlotHalf * cos(radians(A)), C.y + SlotHalf * sin(radians(A))>,
    #local I = I + 1;
  #end
  #local Q = SlotPoint(-CrankR, 1);
  <Q.x, Q.y>
  // prism is swept along y; turn it so its depth runs along z
  rotate -90 * x
}

#declare Piston = union {
  cylinder { <CrownTop - 0.01, 0, 0>, <CrownTop, 0, 0>, PistonR - 0.6 texture { CrownT } }
  difference {
    cylinder { <CrownTop - 1.6, 0, 0>, <CrownTop, 0, 0>, PistonR }
    cylinder { <CrownTop - 2, 0, 0>, <CrownTop + 1, 0, 0>, PistonR - 0.6 }
    texture { LandT }
  }
  cone { <CrownTop - 0.6, 0, 0>, PistonR - 0.6, <CrownTop - 0.3, 0, 0>, PistonR - 0.6 texture { CrownT } }
  cylinder { <CrownTop - 1.6, 0, 0>, <CrownTop - 0.02, 0, 0>, PistonR - 0.61 texture { CrownT } }
  cylinder { <CrownTop - 2.5, 0, 0>, <CrownTop - 1.6, 0, 0>, PistonR - 0.8 texture { GrooveT } }
  cylinder { <CrownTop - 4.1, 0, 0>, <CrownTop - 2.5, 0, 0>, PistonR texture { LandT } }
  cylinder { <CrownTop - 5.0, 0, 0>, <CrownTop - 4.1, 0, 0>, PistonR - 0.8 texture { GrooveT } }
  cylinder { <CrownTop - PistonH, 0, 0>, <CrownTop - 5.0, 0, 0>, PistonR texture { LandT } }
}

#declare Yoke = union {
  difference {
    object { Round_Box(<-PlateFar, -PlateW, -PlateT / 2>, <PlateNear, PlateW, PlateT / 2>, 1.2, 0) }
    object { SlotCutter }
  }
  object { Round_Box(<PlateNear - 3, -BarW / 2, -PlateT / 2>, <CrownTop - PistonH + 0.5, BarW / 2, PlateT / 2>, 1.0, 0) }
  // boss under the piston
  cylinder { <CrownTop - PistonH - 2.5, 0, 0>, <CrownTop - PistonH + 0.2, 0, 0>, 8 }
  // marker ring near the far end
  torus { 2.4, 0.65 rotate 90 * x translate <-PlateFar + 4.5, 0, -PlateT / 2> texture { RingT } }
  texture { YokeT }
}

#macro Cylinder(Ax, Z, TubeOut)
  union {
    union {
      object { Yoke }
      object { Piston }
      translate -Travel(PinAngle - Ax) * x
    }
    difference {
      cylinder { <TubeIn, 0, 0>, <TubeOut, 0, 0>, TubeRo }
      cylinder { <TubeIn - 1, 0, 0>, <TubeOut + 1, 0, 0>, TubeRi }
      texture { TubeT }
    }
    rotate Ax * z
    translate Z * z
  }
#end

Cylinder(135, ZLeft, TubeOutL)
Cylinder(45, ZRight, TubeOutR)

// ---------------------------------------------------------------- crank
#declare Web = difference {
  union {
    cylinder { <0, 0, 0>, <0, 0, WebT>, 10 }
    cylinder { <CrankR, 0, 0>, <CrankR, 0, WebT>, PinR + 2.6 }
    box { <0, -(PinR + 2.2), 0>, <CrankR, PinR + 2.2, WebT> }
    // counterweight: a D shape opposite the pin
    intersection {
      cylinder { <0, 0, 0>, <0, 0, WebT>, 21.5 }
      box { <-30, -30, -1>, <-1.5, 30, WebT + 1> }
    }
  }
  // arcs turned into the counterweight face
  difference {
    cylinder { <0, 0, -0.4>, <0, 0, 0.35>, 19.2 }
    cylinder { <0, 0, -1>, <0, 0, 1>, 18.6 }
    box { <-0.5, -30, -2>, <30, 30, 2> }
  }
  difference {
    cylinder { <0, 0, -0.4>, <0, 0, 0.35>, 16.4 }
    cylinder { <0, 0, -1>, <0, 0, 1>, 15.8 }
    box { <-3.5, -30, -2>, <30, 30, 2> }
  }
  texture { CopperT }
}

union {
  object { Web translate -(WebZ + WebT) * z }
  object { Web rotate 180 * x translate (WebZ + WebT) * z }
  cylinder { <CrankR, 0, CrankRef.z>, <CrankR, 0, -CrankRef.z>, PinR texture { PinT } }
  // front shaft end
  union {
    cylinder { <0, 0, ShaftFront + 0.8>, <0, 0, -(WebZ + WebT) + 0.01>, ShaftR }
    cone { <0, 0, ShaftFront>, ShaftR - 0.8, <0, 0, ShaftFront + 0.8>, ShaftR }
    texture { ShaftT }
  }
  cylinder { <0, 0, WebZ + WebT - 0.01>, <0, 0, 15>, ShaftR texture { ShaftT } }
  rotate PinAngle * z
}

// ---------------------------------------------------------------- housing
difference {
  box { <-HousingD / sqrt(2), -HousingD / sqrt(2), 0>, <HousingD / sqrt(2), HousingD / sqrt(2), HousingT> }
  box { <-HousingD / sqrt(2) + HousingBorder, -HousingD / sqrt(2) + HousingBorder, -1>,
        <HousingD / sqrt(2) - HousingBorder, HousingD / sqrt(2) - HousingBorder, HousingT + 1> }
  rotate 45 * z
  translate HousingC
  texture { HousingT_ }
}
