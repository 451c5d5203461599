// The program's icon: the animation's scene, seen as in the frames but cropped
// square around the mechanism and set on a rounded tile of the frames'
// background colour, so that it reads on light and dark panels alike.
// Render with tools/icons/render (it puts tools/frames on the include path).
#include "mechanism.pov"

// Side of the square crop in millimetres, and its centre: the mechanism's
// middle, a little below and left of the frame's centre.
#declare IconMm = 134;

// Full-bleed icons (Bleed > 0) are for home screens that cut their own shape
// out of a square: the tile's colour reaches every edge, and the view is
// widened Bleed times so that the mechanism stays inside the part every such
// shape keeps. Bleed 0 is the desktop's rounded tile on a clear surround.
#ifndef (Bleed) #declare Bleed = 0; #end
#declare ViewMm = IconMm * (Bleed > 0 ? Bleed : 1);
#declare IconCentre = CamCentre - (3 / PxPerMm) * CamRight - (12 / PxPerMm) * CamUp;

// A later camera and background replace the scene's own.
camera {
  orthographic
  location IconCentre - 400 * CamDir
  direction CamDir
  right CamRight * ViewMm
  up CamUp * ViewMm
}
background { rgbt <0, 0, 0, 1> }

// The tile: flat colour in the picture plane, behind everything, never seen
// in reflections and casting no shadow.
#declare TileHalf = (Bleed > 0 ? ViewMm : IconMm * 0.47);
#declare TileR = (Bleed > 0 ? 0 : IconMm * 0.12);
union {
  box { <-TileHalf + TileR, -TileHalf, 0>, <TileHalf - TileR, TileHalf, 1> }
  #if (TileR > 0)
  box { <-TileHalf, -TileHalf + TileR, 0>, <TileHalf, TileHalf - TileR, 1> }
  #for (Sx, -1, 1, 2)
    #for (Sy, -1, 1, 2)
      cylinder { <Sx * (TileHalf - TileR), Sy * (TileHalf - TileR), 0>,
                 <Sx * (TileHalf - TileR), Sy * (TileHalf - TileR), 1>, TileR }
    #end
  #end
  #end
  pigment { srgb <0, 38, 83> / 255 }
  finish { emission 1 diffuse 0 ambient 0 }
  no_shadow
  no_reflection
  matrix <CamRight.x, CamRight.y, CamRight.z,
          CamUp.x, CamUp.y, CamUp.z,
          CamDir.x, CamDir.y, CamDir.z,
          0, 0, 0>
  translate IconCentre + 200 * CamDir
}
