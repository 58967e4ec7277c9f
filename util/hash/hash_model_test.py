#!/usr/bin/python3
"""A model of the string hashes in Python's unbounded integers, written step by step from the
algorithm's description, checked against the C++ code on random inputs of every length up to
600 bytes (all path boundaries and block overlaps).

Usage: hash_model_test.py <hash_oracle_tool>
"""
import random
import subprocess
import sys

M=(1<<64)-1
K0=0xC3A5C85C97CB3127;K1=0xB492B66FBE98F273;K2=0x9AE16A3B2F90404F
def f64(s,p): return int.from_bytes(s[p:p+8],'little')
def f32(s,p): return int.from_bytes(s[p:p+4],'little')
def R(v,r): return ((v>>r)|(v<<(64-r)))&M
def S(v): return v^(v>>47)
def mix16(u,v,mul):
    a=S(((u^v)*mul)&M); b=S(((v^a)*mul)&M); return (b*mul)&M
def pair32(s,p,a,b):
    w,x,y,z=f64(s,p),f64(s,p+8),f64(s,p+16),f64(s,p+24)
    a=(a+w)&M; b=R((b+a+z)&M,21); c=a; a=(a+x+y)&M; b=(b+R(a,44))&M
    return [(a+z)&M,(b+c)&M]
def win32(s,p,mul,s0,s1):
    a=(f64(s,p)*K1)&M; b=f64(s,p+8); c=(f64(s,p+24)*mul)&M; d=(f64(s,p+16)*K2)&M
    u=(R((a+b)&M,43)+R(c,30)+d+s0)&M; v=(a+R((b+K2)&M,18)+c+s1)&M
    a=S(((u^v)*mul)&M); return S(((v^a)*mul)&M)
def final(x,y,mul,r):
    a=S(((x^y)*mul)&M); b=((y^a)*mul)&M; return (R(b,r)*mul)&M
def short(s):
    n=len(s)
    if n>=8:
        mul=(K2+2*n)&M; a=(f64(s,0)+K2)&M; b=f64(s,n-8); c=(R(b,37)*mul+a)&M; d=((R(a,25)+b)*mul)&M
        return mix16(c,d,mul)
    if n>=4:
        mul=(K2+2*n)&M; return mix16((n+(f32(s,0)<<3))&M, f32(s,n-4), mul)
    if n>0:
        a,b,c=s[0],s[n>>1],s[n-1]; y=(a+(b<<8))&0xffffffff; z=(n+(c<<2))&0xffffffff
        return (S(((y*K2)&M)^((z*K0)&M))*K2)&M
    return K2
def medium(s):
    n=len(s); mul=(K2+2*n)&M; a=(f64(s,0)*K1)&M; b=f64(s,8); c=(f64(s,n-8)*mul)&M; d=(f64(s,n-16)*K2)&M
    return mix16((R((a+b)&M,43)+R(c,30)+d)&M,(a+R((b+K2)&M,18)+c)&M,mul)
def h64a(s):
    n=len(s)
    if n<=16: return short(s)
    if n<=32: return medium(s)
    if n<=64:
        mul=(K2+2*n)&M; a=(f64(s,0)*K2)&M; b=f64(s,8); c=(f64(s,n-8)*mul)&M; d=(f64(s,n-16)*K2)&M
        y=(R((a+b)&M,43)+R(c,30)+d)&M; z=mix16(y,(a+R((b+K2)&M,18)+c)&M,mul)
        e=(f64(s,16)*mul)&M; f=f64(s,24); g=((y+f64(s,n-32))*mul)&M; h=((z+f64(s,n-24))*mul)&M
        return mix16((R((e+f)&M,43)+R(g,30)+h)&M,(e+R((f+a)&M,18)+g)&M,mul)
    x=(81*K2+f64(s,0))&M; y=(81*K1+113)&M; z=(S((y*K2+113)&M)*K2)&M; v=[0,0]; w=[0,0]
    p=0
    while p<64*((n-1)//64):
        x=(R((x+y+v[0]+f64(s,p+8))&M,37)*K1)&M
        y=(R((y+v[1]+f64(s,p+48))&M,42)*K1)&M
        x^=w[1]
        y=(y+v[0]+f64(s,p+40))&M
        z=(R((z+w[0])&M,33)*K1)&M
        v=pair32(s,p,(v[1]*K1)&M,(x+w[0])&M)
        w=pair32(s,p+32,(z+w[1])&M,(y+f64(s,p+16))&M)
        z,x=x,z
        p+=64
    p=n-64; mul=(K1+((z&0xff)<<1))&M
    w[0]=(w[0]+((n-1)&63))&M; v[0]=(v[0]+w[0])&M; w[0]=(w[0]+v[0])&M
    x=(R((x+y+v[0]+f64(s,p+8))&M,37)*mul)&M
    y=(R((y+v[1]+f64(s,p+48))&M,42)*mul)&M
    x^=(w[1]*9)&M
    y=(y+v[0]*9+f64(s,p+40))&M
    z=(R((z+w[0])&M,33)*mul)&M
    v=pair32(s,p,(v[1]*mul)&M,(x+w[0])&M)
    w=pair32(s,p+32,(z+w[1])&M,(y+f64(s,p+16))&M)
    z,x=x,z
    return mix16((mix16(v[0],w[0],mul)+S(y)*K0+z)&M,(mix16(v[1],w[1],mul)+x)&M,mul)
def h64(s):
    n=len(s)
    if n<=32 or 96<n<=256: r=h64a(s)
    elif n<=64:
        m0=(K2-30)&M; m1=(K2-30+2*n)&M
        h0=win32(s,0,m0,0,0); h1=win32(s,n-32,m1,0,0); r=((h1*m1+h0)*m1)&M
    elif n<=96:
        m0=(K2-114)&M; m1=(K2-114+2*n)&M
        h0=win32(s,0,m0,0,0); h1=win32(s,32,m1,0,0); h2=win32(s,n-32,m1,h0,h1)
        r=((h2*9+(h0>>17)+(h1>>21))*m1)&M
    else:
        x=81;y=113;z=(S((113*K2)&M)*K2)&M;v=[81,0];w=[0,0];u=(x-z)&M;x=(x*K2)&M;mul=(K2+(u&0x82))&M
        p=0
        while p<64*((n-1)//64):
            a=[f64(s,p+8*i) for i in range(8)]
            x=(x+a[0]+a[1])&M;y=(y+a[2])&M;z=(z+a[3])&M;v[0]=(v[0]+a[4])&M;v[1]=(v[1]+a[5]+a[1])&M;w[0]=(w[0]+a[6])&M;w[1]=(w[1]+a[7])&M
            x=(R(x,26)*9)&M;y=R(y,29);z=(z*mul)&M;v[0]=R(v[0],33);v[1]=R(v[1],30);w[0]=((w[0]^x)*9)&M;z=(R(z,32)+w[1])&M;w[1]=(w[1]+z)&M;z=(z*9)&M;u,y=y,u
            z=(z+a[0]+a[6])&M;v[0]=(v[0]+a[2])&M;v[1]=(v[1]+a[3])&M;w[0]=(w[0]+a[4])&M;w[1]=(w[1]+a[5]+a[6])&M;x=(x+a[1])&M;y=(y+a[7])&M
            y=(y+v[0])&M;v[0]=(v[0]+x-y)&M;v[1]=(v[1]+w[0])&M;w[0]=(w[0]+v[1])&M;w[1]=(w[1]+x-y)&M;x=(x+w[1])&M;w[1]=R(w[1],34);u,z=z,u
            p+=64
        p=n-64
        u=(u*9)&M;v[1]=R(v[1],28);v[0]=R(v[0],20);w[0]=(w[0]+((n-1)&63))&M;u=(u+y)&M;y=(y+u)&M
        x=(R((y-x+v[0]+f64(s,p+8))&M,37)*mul)&M
        y=(R(y^v[1]^f64(s,p+48),42)*mul)&M
        x^=(w[1]*9)&M
        y=(y+v[0]+f64(s,p+40))&M
        z=(R((z+w[0])&M,33)*mul)&M
        v=pair32(s,p,(v[1]*mul)&M,(x+w[0])&M)
        w=pair32(s,p+32,(z+w[1])&M,(y+f64(s,p+16))&M)
        r=final((mix16((v[0]+x)&M,w[0]^y,mul)+z-u)&M, final((v[1]+y)&M,(w[1]+z)&M,K2,30)^x, K2,31)
    return r^70
P16=[0x10001,0x10003,0x10007,0x1000F,0x10015,0x1001B,0x1002B,0x1002D,0x10033,0x1003F,0x10049,0x10051,0x1005D,0x10061,0x1006F,0x10073]
def isprime(n):
    i=2
    while i*i<=n:
        if n%i==0: return False
        i+=1
    return True
P32=[];c=2**32+1
while len(P32)<16:
    if isprime(c): P32.append(c)
    c+=2
def chunk(s,h,unit,T,mask):
    i,j=8,0
    for k in range(0,len(s),unit):
        u=int.from_bytes(s[k:k+unit],'little')
        h=((u*T[i])^(h*T[j]))&mask; i=(i+1)%16; j=(j+1)%16
    return h
def mix32(a,b,c):
    m=0xffffffff
    a=(a-b-c)&m; a^=c>>13
    b=(b-c-a)&m; b^=(a<<8)&m
    c=(c-a-b)&m; c^=b>>13
    a=(a-b-c)&m; a^=c>>12
    b=(b-c-a)&m; b^=(a<<16)&m
    c=(c-a-b)&m; c^=b>>5
    a=(a-b-c)&m; a^=c>>3
    b=(b-c-a)&m; b^=(a<<10)&m
    c=(c-a-b)&m; c^=b>>15
    return a,b,c
def mix64(a,b,c):
    m=M
    a=(a-b-c)&m; a^=c>>43
    b=(b-c-a)&m; b^=(a<<9)&m
    c=(c-a-b)&m; c^=b>>8
    a=(a-b-c)&m; a^=c>>38
    b=(b-c-a)&m; b^=(a<<23)&m
    c=(c-a-b)&m; c^=b>>5
    a=(a-b-c)&m; a^=c>>35
    b=(b-c-a)&m; b^=(a<<49)&m
    c=(c-a-b)&m; c^=b>>11
    a=(a-b-c)&m; a^=c>>12
    b=(b-c-a)&m; b^=(a<<18)&m
    c=(c-a-b)&m; c^=b>>22
    return a,b,c
def h32(s):
    b=0x12F905FF;c=314159265
    while len(s)>12:
        a=chunk(s[:12],c,2,P16,0xffffffff); a,b,c=mix32(a,b,c); s=s[12:]
    if s:
        a=chunk(s,c,2,P16,0xffffffff); a,b,c=mix32(a,b,c)
    return c
def h64seed(s,seed):
    b=0x2C2CA38CD0CC731B;c=seed
    while len(s)>24:
        a=chunk(s[:24],c,4,P32,M); a,b,c=mix64(a,b,c); s=s[24:]
    if s:
        a=chunk(s,c,4,P32,M); a,b,c=mix64(a,b,c)
    return c

def main():
    rng = random.Random(1108)
    cases = [bytes(rng.randrange(256) for _ in range(n)) for n in range(601)]
    cases += [bytes(rng.randrange(256) for _ in range(rng.randrange(2000))) for _ in range(50)]
    seeds = [rng.randrange(1 << 64) for _ in cases]
    commands = ["%s %d" % (c.hex(), s) for c, s in zip(cases, seeds)]
    result = subprocess.run([sys.argv[1]], input="\n".join(commands) + "\n",
                            capture_output=True, text=True, check=True)
    got = result.stdout.splitlines()
    failed = 0
    for data, seed, line in zip(cases, seeds, got):
        want = "%016x %016x %016x %08x" % (h64(data), h64a(data), h64seed(data, seed), h32(data))
        if want != line:
            failed += 1
            if failed <= 10:
                print("MISMATCH length %d: want %s, got %s" % (len(data), want, line))
    if len(got) != len(cases):
        failed += 1
        print("tool answered %d lines for %d inputs" % (len(got), len(cases)))
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
