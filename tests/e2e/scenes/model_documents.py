"""Native documents the scene scripts write: blocks as the document's text gives them, and groups
made as the Group command makes them, one level at a time."""

CUBE = """
Cube:
Phase: 1
Mat: {material}
Name: {name}
Color: 56000 53000 46000
numVerts: 8
{x0} 0 0 1
{x1} 0 0 1
{x1} 1 0 1
{x0} 1 0 1
{x0} 0 3 1
{x1} 0 3 1
{x1} 1 3 1
{x0} 1 3 1
numEdges: 12
0 1
1 2
2 3
3 0
4 5
5 6
6 7
7 4
0 4
1 5
2 6
3 7
numFaces: 6
numVerts: 4
0
1
2
3
numVerts: 4
0
3
7
4
numVerts: 4
3
2
6
7
numVerts: 4
2
1
5
6
numVerts: 4
1
0
4
5
numVerts: 4
4
7
6
5
numOpenings: 0
"""


def block(name, x0, x1, material=0):
    """A block 1 deep and 3 high from x0 to x1, of the material id (0: none)."""
    return CUBE.format(material=material, name=name, x0=x0, x1=x1)


def grouped(members, depth):
    """The records of a group of the last `members` objects, that group in another, `depth`
    levels in all: as the Group command leaves them, member records first."""
    return (f'\nGroup:\nPrevious {members} objects\nName: level 1\n' +
            ''.join(f'\nGroup:\nPrevious 1 objects\nName: level {level}\n' for level in range(2, depth + 1)))
